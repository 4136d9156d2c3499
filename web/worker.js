// The start of the page's worker (before the program's runtime): the program
// draws to a canvas of the worker's own, and tells the page how it ended.
// Whether to start paused is in the worker's address (#paused); the page's
// messages are keys and pointer events, taken once the program is running
// (web/toolkit.js).
Module['canvas'] = new OffscreenCanvas(1, 1);
Module['startPaused'] = self.location.hash === '#paused';
Module['onExit'] = function(status) {
  postMessage({ ended: status });
};
Module['onAbort'] = function() {
  postMessage({ failed: true });
};
// The program writes nothing to its standard error; what comes there is
// Emscripten's notices about its OpenGL emulation ("using emscripten GL
// emulation", "TODO: glShadeModel"), which 3.1.69 writes as errors and 3.1.6
// as warnings. They are warnings; an error in the program still throws.
Module['printErr'] = function(text) {
  console.warn(text);
};
