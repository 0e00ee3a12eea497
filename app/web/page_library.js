// The page's half of the adapters in page_controls.h: what the C++ side asks
// of the page's elements and of page.js (Module.page), linked into velkaris.js.
// Names come as Latin-1 C strings, text as UTF-16, as JavaScript holds it.
mergeInto(LibraryManager.library, {
  $pageElements: {},
  $pageElement__deps: ["$pageElements"],
  $pageElement: function (name) {
    var element = pageElements[name];
    if (!element) {
      var id = "";
      for (var at = name; HEAPU8[at]; ++at)
        id += String.fromCharCode(HEAPU8[at]);
      element = pageElements[name] = document.getElementById(id);
    }
    return element;
  },
  $pageString: function (data, length) {
    var text = "";
    for (var at = data >> 1, end = at + length; at < end; at += 8192)
      text += String.fromCharCode.apply(null, HEAPU16.subarray(at, Math.min(at + 8192, end)));
    return text;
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
  velkaris_text_length__deps: ["$pageElement", "$pageHeld"],
  velkaris_text_length: function (name) {
    var element = pageElement(name);
    pageHeld.text = element instanceof HTMLInputElement ? element.value : element.textContent;
    return pageHeld.text.length;
  },
  velkaris_text_copy__deps: ["$pageHeld"],
  velkaris_text_copy: function (buffer) {
    var text = pageHeld.text;
    for (var i = 0, at = buffer >> 1; i < text.length; ++i)
      HEAPU16[at + i] = text.charCodeAt(i);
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
    var text = Module.handed.text;
    for (var i = 0, at = buffer >> 1; i < length; ++i)
      HEAPU16[at + i] = text.charCodeAt(i);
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
