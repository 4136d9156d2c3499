/**
 * The toolkit as the page's worker needs it, in place of the parts of
 * Emscripten's own that would use the page's document or behave unlike the
 * desktop's. The program runs in a worker of its own (web/worker.js), so
 * that its idle handler runs on a thread of its own, as in its own process
 * on the desktop, and not on the thread the page answers its user on:
 * - the window is a canvas of the worker's; each buffer swap hands the frame
 *   to the page at once, as the desktop shows it at once;
 * - the idle handler is called again and again, as the desktop's main loop
 *   calls it; only when a call draws nothing (paused) does the loop wait, for
 *   the next key or pointer event, the only things that can change that;
 * - after an animated frame's swap, the idle handler sleeps through all but
 *   the end of the pause before the next frame, and then spins on its clock
 *   as on the desktop, which keeps the pace its own: the sleep ends before
 *   the earliest moment its clock can allow the next frame, and a frame that
 *   ran long sleeps the less, or not at all. Keys and pointer events that
 *   come meanwhile are taken once the handler returns, as the desktop takes
 *   those that come during its spin;
 * - keys and pointer events come from the page, as the characters typed, and
 *   the window's title goes to it;
 * - when the program exits, the loop and input stop and the last picture
 *   stays on the page.
 */
mergeInto(LibraryManager.library, {
  $QuorvanePage__deps: ['$GLUT', '$handleException', '$Asyncify', '$dynCall'],
  $QuorvanePage: {
    // Its messages call the idle handler, each in a task of its own, so that
    // input is taken between calls.
    loop: null,
    swapped: false,
    waiting: false,
    // While the idle handler runs: when it was called, and whether it sleeps,
    // with the input that came meanwhile.
    idleSince: null,
    asleep: false,
    held: [],
    // How long before the earliest moment the next frame may start the sleep
    // is to end, in ms: what a timer may fire late by, so that the frame is
    // not late. The spin that follows is the sleep's cost.
    wakeEarly: 0.3,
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
          postMessage({ type: 'contextLost' });
          return;
        }
        handleException(e);
      }
    },

    // A key or pointer event from the page, as x and y in the window.
    onMessage: function(event) {
      if (QuorvanePage.asleep) {
        QuorvanePage.held.push(event.data);
        return;
      }
      QuorvanePage.take(event.data);
      if (QuorvanePage.waiting) {
        QuorvanePage.waiting = false;
        QuorvanePage.loop.port2.postMessage(0);
      }
    },

    take: function(data) {
      QuorvanePage.x = data.x;
      QuorvanePage.y = data.y;
      QuorvanePage.call(function() {
        if (data.type === 'key' && GLUT.keyboardFunc) {
          dynCall('viii', GLUT.keyboardFunc, [data.key, data.x, data.y]);
        } else if (data.type === 'button' && GLUT.mouseFunc) {
          dynCall('viiii', GLUT.mouseFunc, [data.button, data.up ? 1 : 0, data.x, data.y]);
        } else if (data.type === 'drag' && GLUT.motionFunc) {
          dynCall('vii', GLUT.motionFunc, [data.x, data.y]);
        }
      });
      QuorvanePage.tellPause();
    },

    // Whether the program is paused, as the page last heard; null until the
    // page is told it is ready.
    paused: null,
    tellPause: function() {
      if (ABORT || QuorvanePage.paused === null) return;
      var paused = !_quorvaneAnimating();
      if (paused === QuorvanePage.paused) return;
      QuorvanePage.paused = paused;
      postMessage({ type: 'paused', paused: paused });
    },

    onIdle: function() {
      if (ABORT || !GLUT.idleFunc) return;
      QuorvanePage.swapped = false;
      QuorvanePage.idleSince = performance.now();
      QuorvanePage.call(function() { _quorvaneRunIdle(GLUT.idleFunc); });
      // Asleep, the handler returns later, from its wake-up.
      if (!QuorvanePage.asleep) QuorvanePage.idleReturned();
    },

    // The input held while the handler slept is taken now, in the order it
    // came; after it, the handler is called again whatever it changed.
    idleReturned: function() {
      QuorvanePage.idleSince = null;
      if (ABORT) return;
      var held = QuorvanePage.held;
      QuorvanePage.held = [];
      held.forEach(QuorvanePage.take);
      if (ABORT) return;
      if (QuorvanePage.swapped || held.length > 0) {
        QuorvanePage.loop.port2.postMessage(0);
      } else {
        QuorvanePage.waiting = true;
      }
    },

    // How long the idle handler may sleep after its frame's swap, in ms. The
    // program read its clock just after the call began and starts its next
    // frame one pause later by that clock, whose reading dropped the part of
    // a millisecond gone: at the earliest, a millisecond less than a pause
    // after the call began. Timers take whole milliseconds, so it may sleep
    // up to one less.
    sleepAfterSwap: function() {
      if (QuorvanePage.idleSince === null) return 0;
      var wake = QuorvanePage.idleSince + _quorvaneFramePauseMillis() - 1 - QuorvanePage.wakeEarly;
      return Math.floor(wake - performance.now());
    },

    // Wakes the idle handler, which spins to the end of its pause and returns.
    wake: function(wakeUp) {
      QuorvanePage.asleep = false;
      QuorvanePage.call(wakeUp);
      QuorvanePage.idleReturned();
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
    postMessage({ type: 'window', title: UTF8ToString(name), width: canvas.width,
                 height: canvas.height });
    canvas.addEventListener('webglcontextlost', function(event) {
      postMessage({ type: 'contextLost' });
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
      postMessage({ type: 'noWebGL' });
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

  // In the idle handler, the swap is where it sleeps. Called again as the
  // handler wakes, it only returns.
  glutSwapBuffers__deps: ['$QuorvanePage', '$Asyncify'],
  glutSwapBuffers: function() {
    var sleep = 0;
    if (Asyncify.state === Asyncify.State.Normal) {
      var frame = Module['canvas'].transferToImageBitmap();
      postMessage({ type: 'frame', frame: frame }, [frame]);
      QuorvanePage.swapped = true;
      sleep = QuorvanePage.sleepAfterSwap();
      if (sleep <= 0) return;
    }
    Asyncify.handleSleep(function(wakeUp) {
      QuorvanePage.asleep = true;
      setTimeout(function() { QuorvanePage.wake(wakeUp); }, sleep);
    });
  },

  // The first frame is the display handler's, as for a window first shown;
  // every later one the idle handler's. Asked to start paused, the program
  // gets its pause key after the first frame, as if it had been pressed.
  glutMainLoop__deps: ['$QuorvanePage', '$dynCall'],
  glutMainLoop: function() {
    onmessage = QuorvanePage.onMessage;
    QuorvanePage.loop = new MessageChannel();
    QuorvanePage.loop.port1.onmessage = QuorvanePage.onIdle;
    QuorvanePage.call(function() {
      if (GLUT.displayFunc) dynCall('v', GLUT.displayFunc);
    });
    if (Module['startPaused']) {
      var pauseKey = quorvaneKeys.pause.charCodeAt(0);
      QuorvanePage.onMessage({ data: { type: 'key', key: pauseKey, x: 0, y: 0 } });
    }
    if (!ABORT) {
      QuorvanePage.paused = !_quorvaneAnimating();
      postMessage({ type: 'ready', paused: QuorvanePage.paused });
    }
    QuorvanePage.loop.port2.postMessage(0);
    throw 'unwind';
  },
});
