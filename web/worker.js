// The start of the page's worker (before the program's runtime): the program
// draws to a canvas of the worker's own, and tells the page how it ended.
//
// The page and the worker exchange messages of one shape, { type, ... }:
// from the page (web/page.js),
//   start    { paused }: the first, whether to start paused;
//   key      { key, x, y }: a character typed, with the pointer's place;
//   button   { button, up, x, y }: a pointer button pressed or let go;
//   drag     { x, y }: the pointer moved with a button held;
// the later ones taken once the program is running (web/toolkit.js); and
// from the worker,
//   window   { title, width, height }: the window's title and size;
//   frame    { frame }: a picture to show, an ImageBitmap;
//   ready    { paused }: the first frame is shown and input is taken;
//   paused   { paused }: the program paused or resumed; the program's own
//            state is the only record of it;
//   ended    { status }: the program exited;
//   noWebGL, contextLost, failed: why the program cannot go on.
Module['canvas'] = new OffscreenCanvas(1, 1);
// The program starts once the page's start message has come, which nothing
// else orders before the runtime's own start.
var startCame = false;
var startAwaited = false;
Module['preRun'] = [function() {
  if (startCame) return;
  startAwaited = true;
  addRunDependency('start');
}];
onmessage = function(event) {
  if (event.data.type !== 'start') return;
  Module['startPaused'] = event.data.paused;
  startCame = true;
  if (startAwaited) removeRunDependency('start');
};
Module['onExit'] = function(status) {
  postMessage({ type: 'ended', status: status });
};
Module['onAbort'] = function() {
  postMessage({ type: 'failed' });
};
// The program writes nothing to its standard error; what comes there is
// Emscripten's notices about its OpenGL emulation ("using emscripten GL
// emulation", "TODO: glShadeModel"), which 3.1.69 writes as errors and 3.1.6
// as warnings. They are warnings; an error in the program still throws.
Module['printErr'] = function(text) {
  console.warn(text);
};
