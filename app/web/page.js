// The page's own script: it fits the window to the page's width, binds the
// window's events to the program (velkaris.wasm, through velkaris.js, which
// runs after this), hands it what is pasted or dropped, shows its notes, and
// keeps the mask in the page's address.
"use strict";

// The program's settings, which velkaris.js reads; nothing else of this
// script is global, so no name meets one of velkaris.js's.
var Module = (() => {

  const form = document.getElementById("Form1");
  const text1 = document.getElementById("Text1");
  const notice = document.getElementById("Notice");
  const note = document.getElementById("note");
  const noteLifetime = Number(notice.dataset.lifetime); // milliseconds, as on the desktop
  let noteExpiry = 0;
  let running = false;
  let kept = null;    // what was handed over last before the program ran
  let handOvers = 0;  // made so far: a file read meanwhile is passed over
  let pasteSeen = false;

  // Said as an alert, and given the focus that the hidden window held.
  function say(text) {
    const status = document.getElementById("status");
    status.textContent = text;
    status.hidden = false;
    document.getElementById("fit").hidden = true;
    status.focus();
  }

  // The smallest size the browser draws text at, which a user may have set:
  // text asked for at 1 px is drawn at it, as wide against the same text at
  // 100 px as the two sizes drawn.
  function minimumFontSize() {
    const probe = document.createElement("span");
    probe.textContent = "MMMMMMMMMM";
    probe.style.position = "absolute";
    probe.style.visibility = "hidden";
    probe.style.whiteSpace = "nowrap";
    document.body.append(probe);
    probe.style.fontSize = "100px";
    const large = probe.getBoundingClientRect().width;
    probe.style.fontSize = "1px";
    const small = probe.getBoundingClientRect().width;
    probe.remove();
    return Math.round(100 * small / large);
  }
  // Where that is larger than the window's smallest text, the window is
  // drawn larger as one, so that the text keeps its place (page.css). Asked
  // again once the page has loaded: WebKit may run this script before the
  // style sheet that names the smallest text applies.
  function fitFonts() {
    const scale = minimumFontSize() / Number(getComputedStyle(form).getPropertyValue("--smallest-font"));
    document.documentElement.style.setProperty("--font-scale", Number.isFinite(scale) && scale > 1 ? scale : 1);
  }
  fitFonts();

  // Never enlarged past its own size; refitted as a phone or tablet turns.
  function fitWidth() {
    const scale = Math.min(1, document.documentElement.clientWidth / form.offsetWidth);
    document.documentElement.style.setProperty("--fit", scale);
  }
  fitWidth();
  addEventListener("resize", fitWidth);
  addEventListener("load", () => {
    fitFonts();
    fitWidth();
  });

  // Until the program runs, a click or the space bar changes nothing, so no
  // box is ticked without its weight in the total. Heard on the page, not
  // the window: a reader offers a click on whatever element listens for one.
  addEventListener("click", event => {
    if (!running && form.contains(event.target))
      event.preventDefault();
  }, true);

  function isTextField(element) {
    return element instanceof HTMLInputElement && element.type === "text";
  }

  function hideNote() {
    clearTimeout(noteExpiry);
    notice.hidden = true;
    notice.textContent = "";
    note.textContent = "";
  }

  function showNote(text) {
    notice.textContent = text;
    notice.hidden = false;
    note.textContent = text;
    clearTimeout(noteExpiry);
    noteExpiry = setTimeout(hideNote, noteLifetime);
  }

  // Lends the program what it is handed (page_library.js reads it) for one call.
  function handOver(handed, call) {
    Module.handed = handed;
    try {
      call();
    } finally {
      Module.handed = null;
    }
  }

  // Hands text to the program: at most one unit more than it reads, so a
  // huge paste is never copied whole.
  function handText(text, way) {
    const length = Math.min(text.length, Module._velkaris_longest_text() + 1);
    handOver({text: text}, () => Module._velkaris_text_handed(way, length));
  }

  // A file is read as the file, so that the browser's own error (one gone
  // since, or one it may not read) reaches the note; only as far as the limit
  // where its size already says it is longer. What it holds is handed over
  // only if nothing was handed over since: the later hand-over wins.
  async function handFile(file, folder, number) {
    if (folder) {
      handOver({text: file.name}, () => Module._velkaris_file_refused(file.name.length, 0, true));
      return;
    }
    const longest = Module._velkaris_longest_text();
    let bytes;
    try {
      bytes = new Uint8Array(await (file.size > longest ? file.slice(0, longest + 1) : file).arrayBuffer());
    } catch (error) {
      if (number !== handOvers)
        return;
      const reason = (error.message || error.name).replace(/\.$/, ""); // the sentence ends it
      handOver({text: file.name + reason},
               () => Module._velkaris_file_refused(file.name.length, reason.length, false));
      return;
    }
    if (number === handOvers)
      handOver({text: file.name, bytes: bytes}, () => Module._velkaris_file_handed(file.name.length, bytes.length));
  }

  // What a paste or a drop holds, taken while its event lasts and read as
  // the desktop reads it: files, a list of URLs (a link, or files named by
  // their addresses), or text.
  function handedIn(data, way) {
    const files = data.files;
    // Asked only where offered: WebKit names no type of a paste, and hands its
    // text over for whatever type is asked for.
    const offersUrls = Array.from(data.types || []).includes("text/uri-list");
    const urls = !offersUrls ? [] : data.getData("text/uri-list").split("\n").map(line => line.trim())
      .filter(line => line && !line.startsWith("#"));
    if (files.length > 1 || (files.length === 0 && urls.length > 1))
      return {count: Math.max(files.length, urls.length)};
    if (files.length === 1) {
      // Only while the event lasts does a drop say whether it is a folder.
      const entry = data.items && data.items[0] && data.items[0].webkitGetAsEntry
        ? data.items[0].webkitGetAsEntry() : null;
      return {file: files[0], folder: entry !== null && entry.isDirectory};
    }
    if (urls.length === 1)
      return {url: urls[0]};
    return {text: data.getData("text/plain"), way: way};
  }

  // Hands it to the program, in the order the user handed things over; what
  // comes before the program runs is kept, the last only, until it does.
  function hand(handed) {
    if (!running) {
      kept = handed;
      return;
    }
    const number = ++handOvers;
    if (handed.count)
      Module._velkaris_files_handed(handed.count);
    else if (handed.file)
      handFile(handed.file, handed.folder, number);
    else if (handed.url)
      handOver({text: handed.url}, () => Module._velkaris_url_handed(handed.url.length));
    else
      handText(handed.text, handed.way);
  }

  // A text field takes a paste for itself; elsewhere it is read as a mask. A
  // drop anywhere on the page is read as a mask, so no text field takes one.
  // Heard from the start, so that what comes early is kept.
  addEventListener("paste", event => {
    if (isTextField(document.activeElement))
      return;
    event.preventDefault();
    pasteSeen = true;
    hand(handedIn(event.clipboardData, 0));
  });
  // Firefox raises no paste for Shift+Insert outside a text field: there the
  // clipboard is read through its API, where no paste came of the key.
  addEventListener("keydown", event => {
    if (event.key !== "Insert" || !event.shiftKey || event.altKey || event.ctrlKey || event.metaKey
        || isTextField(document.activeElement))
      return;
    pasteSeen = false;
    setTimeout(() => {
      if (!pasteSeen && navigator.clipboard && navigator.clipboard.readText)
        navigator.clipboard.readText().then(text => hand({text: text, way: 0}), () => {});
    });
  });
  addEventListener("dragover", event => {
    event.preventDefault();
    event.dataTransfer.dropEffect = "copy";
  });
  addEventListener("drop", event => {
    event.preventDefault();
    hand(handedIn(event.dataTransfer, 1));
  });

  // The letter the key types, by which the desktop's Alt keys go: the key's
  // place only where it types no Latin letter a to z, as on a Cyrillic or a
  // Greek layout (and on a Mac, whose Option key types "å" for A).
  function typedLetter(event) {
    if (/^[a-z]$/i.test(event.key))
      return event.key.toLowerCase();
    const place = /^Key([A-Z])$/.exec(event.code);
    return place ? place[1].toLowerCase() : null;
  }

  // The address's fragment (…/#8256), read as a paste is: a mask ticks its
  // powers, anything else gets the paste's note. It is only ever handed to
  // the program as text, never written into the page.
  function openAddress() {
    const fragment = location.hash.slice(1);
    if (!fragment)
      return;
    let text = fragment;
    try {
      text = decodeURIComponent(fragment);
    } catch (error) {
      // a lone '%' stands for itself
    }
    hand({text: text, way: 0});
  }

  // The address keeps the running total, Label3's caption, as its fragment:
  // rewritten in place, so no history entry per change and no request. A
  // microtask runs once the operation that changed a box has ended, so "ALL"
  // rewrites it once, not 18 times (browsers ignore a page that rewrites its
  // address a few hundred times in seconds).
  function keepMaskInAddress() {
    queueMicrotask(() => {
      const fragment = "#" + document.getElementById("Label3").textContent;
      if (location.hash !== fragment)
        history.replaceState(history.state, "", fragment);
    });
  }

  // Every event of the window, in one place. A box's change comes after the
  // change, from the user or from the program setting it.
  function bindEvents(interval) {
    for (const [box, bit] of Module.page.boxes) {
      box.addEventListener("change", () => Module._velkaris_toggle_power(bit));
      box.addEventListener("change", keepMaskInAddress);
    }
    const label6 = document.getElementById("Label6");
    const label1 = document.getElementById("Label1");
    label6.addEventListener("click", () => Module._velkaris_select_all_powers());
    label1.addEventListener("click", () => Module._velkaris_reset_powers());
    setInterval(Module._velkaris_refresh_command_line, interval);

    // A note goes at the next key, click, paste or drop, before what that does.
    for (const type of ["keydown", "pointerdown", "wheel", "paste", "drop"])
      addEventListener(type, hideNote, {capture: true, passive: true});
    // Alt and a letter clicks the element whose aria-keyshortcuts names it, as on the desktop.
    const altKeys = {};
    for (const element of form.querySelectorAll("[aria-keyshortcuts^='Alt+']"))
      altKeys[element.getAttribute("aria-keyshortcuts").slice(4).toLowerCase()] = element;
    addEventListener("keydown", event => {
      const element = altKeys[typedLetter(event)];
      if (!event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || !element)
        return;
      event.preventDefault();
      element.click();
    });
    // A text field takes Ctrl+C for itself, and so does what the user
    // selected on the page; elsewhere Ctrl+C copies the command.
    addEventListener("copy", event => {
      if (isTextField(document.activeElement) || String(getSelection()) !== "")
        return;
      event.preventDefault();
      event.clipboardData.setData("text/plain", text1.value);
    });
    // A fragment edited in the address bar is a paste too.
    addEventListener("hashchange", openAddress);
    running = true;
    form.removeAttribute("aria-busy");
    // The address was there before anything handed over while loading.
    openAddress();
    if (kept)
      hand(kept);
    kept = null;
  }

  // A program the server lacks, or one that cannot be read, says so.
  addEventListener("error", event => {
    if (event.target instanceof HTMLScriptElement)
      say("Velkaris could not start in this browser: " + event.target.src + " could not be loaded."
          + " Reload the page to try again.");
  }, true);

  if (typeof WebAssembly !== "object")
    say("This browser cannot run WebAssembly, which Velkaris needs. A current Firefox, Chrome, Edge or Safari can.");

  // Keeps the page's files, so that once opened it starts with no network and
  // can be installed as an app. Browsers offer this over HTTPS and on
  // localhost only; elsewhere the page simply needs the network each time.
  if ("serviceWorker" in navigator)
    navigator.serviceWorker.register("service-worker.js").catch(() => {});

  return {
    page: {boxes: [], bindEvents: bindEvents, showNote: showNote, hideNote: hideNote},
    handed: null,
    // Emscripten's own words go to the console.
    onAbort: () => {
      if (typeof WebAssembly === "object")
        say("Velkaris could not start in this browser: its program, velkaris.wasm, could not be loaded or run."
            + " The browser's console (F12) says why. Reload the page to try again.");
    },
  };
})();
