// The start of the page's worker (before the program's runtime): the program
// draws to a canvas of the worker's own, and tells the page how it ended.
// The page's first message says whether to start paused; later ones are keys
// and pointer events, taken once the program is running (web/toolkit.js).
Module['canvas'] = new OffscreenCanvas(1, 1);
onmessage = function(event) {
  Module['startPaused'] = event.data.startPaused;
};
Module['onExit'] = function(status) {
  postMessage({ ended: status });
};
Module['onAbort'] = function() {
  postMessage({ failed: true });
};
