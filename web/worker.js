// The start of the page's worker (before the program's runtime): the program
// draws to a canvas of the worker's own, hands the page each frame, and tells
// the page how it ended; the rest is the toolkit's (web/toolkit.js).
//
// The page and the worker exchange messages of one shape, { type, ... }:
// from the page (web/page.js),
//   start    { paused }: the first, whether to start paused;
//   key      { key, x, y }: a character typed, with the pointer's place;
//   button   { button, up, x, y }: a pointer button pressed or let go;
//   drag     { x, y }: the pointer moved with a button held;
// the later ones taken once the program is running; and from the worker,
//   window   { title, width, height, keys }: the first, the window's title
//            and size, and the program's keys, { step, pause, quit }, each
//            a character;
//   frame    { frame }: a picture to show, an ImageBitmap;
//   ready    { paused }: the first frame is shown and input is taken;
//   paused   { paused }: the program paused or resumed; the program's own
//            state is the only record of it;
//   taken    { input }: the program's handler of a key, button or drag has
//            returned, after the frame it drew, if any, and the word that
//            it paused or resumed;
//   ended    { status }: the program exited;
//   noWebGL, contextLost, failed: why the program cannot go on.
//
// A canvas of the page's handed to the worker (transferControlToOffscreen)
// would need no message a frame, but cost more than it saved when measured:
// it slowed Chromium's pace in one of two runs, and gave Firefox's worker
// several times its work.
//
// The program starts once the page's start message has come, which nothing
// else orders before the runtime's own start.
Module['canvas'] = new OffscreenCanvas(1, 1);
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
Module['quorvaneShow'] = function(canvas) {
  var frame = canvas.transferToImageBitmap();
  postMessage({ type: 'frame', frame: frame }, [frame]);
};
// The first frame is the display handler's, as for a window first shown.
// Asked to start paused, the program gets its pause key after it, as if it
// had been pressed.
Module['quorvaneStart'] = function() {
  QuorvaneToolkit.display();
  if (Module['startPaused']) QuorvaneToolkit.take({ type: 'key', key: _quorvanePauseKey(), x: 0, y: 0 });
  if (ABORT) return;
  paused = !_quorvaneAnimating();
  postMessage({ type: 'ready', paused: paused });
};
// Whether the program is paused, as the page last heard.
var paused = null;
Module['quorvaneTaken'] = function(data) {
  if (paused !== null && paused !== !_quorvaneAnimating()) {
    paused = !paused;
    postMessage({ type: 'paused', paused: paused });
  }
  postMessage({ type: 'taken', input: data.type });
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
