// The page's half of the adapters in page_controls.h: what the C++ side asks
// of the page's elements and of page.js (Module.page), linked into velkaris.js.
// Names come as ASCII C strings, text as UTF-16, as JavaScript holds it,
// through emscripten's own copies. Its UTF16ToString decodes with
// TextDecoder, which turns a lone surrogate into U+FFFD: only a note can hold
// one (in a file's name), which the browser would draw as U+FFFD anyway.
// stringToUTF16 copies every unit as it is, and a NUL after the last, which
// a std::u16string of that length has room for.
mergeInto(LibraryManager.library, {
  $pageElements: {},
  $pageElement__deps: ["$pageElements"],
  $pageElement: function (name) {
    var element = pageElements[name];
    if (!element)
      element = pageElements[name] = document.getElementById(UTF8ToString(name));
    return element;
  },
  $pageString: function (data, length) {
    return UTF16ToString(data, length * 2);
  },
  // What the last velkaris_text_length read, for velkaris_text_copy.
  $pageHeld: {text: ""},

  velkaris_box_checked__deps: ["$pageElement"],
  velkaris_box_checked: function (name) {
    return pageElement(name).checked;
  },
  velkaris_box_set__deps: ["$pageElement"],
  velkaris_box_set: function (name, state) {
    pageElement(name).checked = !!state;
  },
  // A page element raises no change when code sets it: the adapter raises
  // it, so the box's own handler runs before setChecked returns.
  velkaris_box_raise_change__deps: ["$pageElement"],
  velkaris_box_raise_change: function (name) {
    pageElement(name).dispatchEvent(new Event("change", {bubbles: true}));
  },
  $pageText: function (element) {
    return element instanceof HTMLInputElement ? element.value : element.textContent;
  },
  velkaris_text_length__deps: ["$pageElement", "$pageHeld", "$pageText"],
  velkaris_text_length: function (name) {
    pageHeld.text = pageText(pageElement(name));
    return pageHeld.text.length;
  },
  // Every change the user makes to a text field (typing, a paste, a drop,
  // a cut, an undo, autofill) raises its input event; code setting its value
  // raises none. So the field's kept copy (page_controls.h) is stale exactly
  // when an input event came since the program last read or wrote it, and
  // the event sets the program's flag for it, in the program's own memory.
  velkaris_watch_edits__deps: ["$pageElement"],
  velkaris_watch_edits: function (name, edited) {
    pageElement(name).addEventListener("input", function () { HEAPU8[edited] = 1; });
  },
  velkaris_text_copy__deps: ["$pageHeld"],
  velkaris_text_copy: function (buffer) {
    stringToUTF16(pageHeld.text, buffer, pageHeld.text.length * 2 + 2);
    pageHeld.text = "";
  },
  velkaris_text_set__deps: ["$pageElement", "$pageString"],
  velkaris_text_set: function (name, data, length) {
    var element = pageElement(name);
    var text = pageString(data, length);
    if (element instanceof HTMLInputElement)
      element.value = text;
    else
      element.textContent = text;
  },

  // What the user handed over (page.js: Module.handed), copied in as asked.
  velkaris_handed_text: function (buffer, length) {
    stringToUTF16(Module.handed.text, buffer, length * 2 + 2);
  },
  velkaris_handed_bytes: function (buffer) {
    HEAPU8.set(Module.handed.bytes, buffer);
  },

  velkaris_bind_box__deps: ["$pageElement"],
  velkaris_bind_box: function (name, bit) {
    Module.page.boxes.push([pageElement(name), bit]);
  },
  velkaris_bind_events: function (interval) {
    Module.page.bindEvents(interval);
  },
  velkaris_show_note__deps: ["$pageString"],
  velkaris_show_note: function (data, length) {
    Module.page.showNote(pageString(data, length));
  },
  velkaris_hide_note: function () {
    Module.page.hideNote();
  },
});
