// Baseline (b) on the web: the window's elements, and a 1 ms timer that
// rewrites the command field with the same text, compared before it is set
// as Velkaris does. What Velkaris costs beyond this is the cost of its own work.
"use strict";
const field = document.getElementById("Text1");
const text = 'set g_forcePowerDisable "0"';
setInterval(() => {
  if (field.value !== text)
    field.value = text;
}, 1);
