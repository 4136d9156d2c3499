/**
 * The toolkit as the page's worker needs it, in place of the parts of
 * Emscripten's own that would use the page's document or behave unlike the
 * desktop's. The program runs in a worker of its own (web/worker.js), so that
 * its idle handler spins on a core of its own, as in its own process on the
 * desktop, and not on the thread the page answers its user on:
 * - the window is a canvas of the worker's; each buffer swap hands the frame
 *   to the page at once, as the desktop shows it at once, without waiting
 *   for the idle handler's spin to end;
 * - the idle handler is called again and again, as the desktop's main loop
 *   calls it; only when a call draws nothing (paused) does the loop wait, for
 *   the next key or pointer event, the only things that can change that;
 * - keys and pointer events come from the page, as the characters typed, and
 *   the window's title goes to it;
 * - when the program exits, the loop and input stop and the last picture
 *   stays on the page.
 */
mergeInto(LibraryManager.library, {
  $QuorvanePage__deps: ['$GLUT', '$handleException'],
  $QuorvanePage: {
    // Its messages call the idle handler, each in a task of its own, so that
    // input is taken between calls.
    loop: null,
    swapped: false,
    waiting: false,
    x: 0,
    y: 0,

    // Runs one of the program's handlers; an exit from it stops the loop.
    // Once the browser has taken the context away, the OpenGL emulation may
    // throw where WebGL gives nothing; that is the context's loss, which the
    // page is told of (it then ends the worker), and no fault of the program.
    call: function(handler) {
      if (ABORT) return;
      try {
        handler();
      } catch (e) {
        if (Module.ctx && Module.ctx.isContextLost()) {
          postMessage({ contextLost: true });
          return;
        }
        handleException(e);
      }
    },

    // A key or pointer event from the page, as x and y in the window.
    onMessage: function(event) {
      var data = event.data;
      QuorvanePage.x = data.x;
      QuorvanePage.y = data.y;
      QuorvanePage.call(function() {
        if (data.key !== undefined && GLUT.keyboardFunc) {
          {{{ makeDynCall('viii', 'GLUT.keyboardFunc') }}}(data.key, data.x, data.y);
        } else if (data.button !== undefined && GLUT.mouseFunc) {
          {{{ makeDynCall('viiii', 'GLUT.mouseFunc') }}}(data.button, data.up ? 1 : 0, data.x, data.y);
        } else if (data.drag && GLUT.motionFunc) {
          {{{ makeDynCall('vii', 'GLUT.motionFunc') }}}(data.x, data.y);
        }
      });
      if (QuorvanePage.waiting) {
        QuorvanePage.waiting = false;
        QuorvanePage.loop.port2.postMessage(0);
      }
    },

    onIdle: function() {
      if (ABORT || !GLUT.idleFunc) return;
      QuorvanePage.swapped = false;
      QuorvanePage.call(function() { {{{ makeDynCall('v', 'GLUT.idleFunc') }}}(); });
      if (ABORT) return;
      if (QuorvanePage.swapped) {
        QuorvanePage.loop.port2.postMessage(0);
      } else {
        QuorvanePage.waiting = true;
      }
    },
  },

  glutInit: function(argcp, argv) {
    GLUT.initTime = Date.now();
  },

  glutInitWindowSize: function(width, height) {
    Module['canvas'].width = GLUT.initWindowWidth = width;
    Module['canvas'].height = GLUT.initWindowHeight = height;
  },

  glutCreateWindow__deps: ['$GL', '$Browser'],
  glutCreateWindow: function(name) {
    var canvas = Module['canvas'];
    postMessage({ title: UTF8ToString(name), width: canvas.width, height: canvas.height });
    canvas.addEventListener('webglcontextlost', function(event) {
      postMessage({ contextLost: true });
      event.preventDefault();
    });
    var handle = GL.createContext(canvas, {
      majorVersion: 1,
      antialias: (GLUT.initDisplayMode & 0x0080 /*GLUT_MULTISAMPLE*/) != 0,
      depth: (GLUT.initDisplayMode & 0x0010 /*GLUT_DEPTH*/) != 0,
      stencil: (GLUT.initDisplayMode & 0x0020 /*GLUT_STENCIL*/) != 0,
      alpha: (GLUT.initDisplayMode & 0x0008 /*GLUT_ALPHA*/) != 0
    });
    if (!handle) {
      // The program cannot go on without its window: it stops here, as it
      // would in the main loop, and the page says why.
      postMessage({ noWebGL: true });
      throw 'unwind';
    }
    // As Emscripten's toolkit makes its context, without what it does to the
    // page's document, which a worker has not. Whether the context is WebGL
    // is Module's in Emscripten 3.1.6, Browser's in 3.1.69.
    GL.makeContextCurrent(handle);
    Module.ctx = GL.getContext(handle).GLctx;
    Module.useWebGL = Browser.useWebGL = true;
    // What the OpenGL emulation sets up once a context exists.
    Browser.moduleContextCreatedCallbacks.forEach(function(callback) { callback(); });
    return 1;
  },

  glutIdleFunc: function(func) {
    GLUT.idleFunc = func;
  },

  glutSwapBuffers__deps: ['$QuorvanePage'],
  glutSwapBuffers: function() {
    var frame = Module['canvas'].transferToImageBitmap();
    postMessage({ frame: frame }, [frame]);
    QuorvanePage.swapped = true;
  },

  // The first frame is the display handler's, as for a window first shown;
  // every later one the idle handler's. Asked to start paused, the program
  // gets its pause key after the first frame, as if it had been pressed.
  glutMainLoop__deps: ['$QuorvanePage'],
  glutMainLoop: function() {
    onmessage = QuorvanePage.onMessage;
    QuorvanePage.loop = new MessageChannel();
    QuorvanePage.loop.port1.onmessage = QuorvanePage.onIdle;
    QuorvanePage.call(function() {
      if (GLUT.displayFunc) {{{ makeDynCall('v', 'GLUT.displayFunc') }}}();
    });
    if (Module['startPaused']) {
      QuorvanePage.onMessage({ data: { key: 'a'.charCodeAt(0), x: 0, y: 0 } });
    }
    if (!ABORT) postMessage({ ready: true });
    QuorvanePage.loop.port2.postMessage(0);
    throw 'unwind';
  },
});
