/**
 * The toolkit of both pages' workers (the program's, web/worker.js, and the
 * learner's, web/learn/worker.js), in place of the parts of Emscripten's own
 * that would use the page's document or behave unlike the desktop's. The
 * program runs in a worker of its own, so that its idle handler runs on a
 * thread of its own, as in its own process on the desktop, and not on the
 * thread the page answers its user on:
 * - the window is the worker's canvas, which the page's worker start names
 *   (Module.canvas); each buffer swap gives the frame to the page's own
 *   `quorvaneShow`, at once, as the desktop shows it at once;
 * - the idle handler is called again and again, as the desktop's main loop
 *   calls it; only when a call draws nothing (paused) does the loop wait, for
 *   the next message from the page, the only thing that can change that;
 * - after an animated frame's swap, the idle handler sleeps through the pause
 *   before the next frame, to a moment within the millisecond its clock
 *   allows the next frame in, and the program's own spin then finds its
 *   deadline reached or all but reached: the pace stays the program's own,
 *   and a frame that ran long sleeps the less, or not at all. Messages that
 *   come meanwhile are taken once the handler returns, as the desktop takes
 *   the input that comes during its spin;
 * - the page's messages are { type, ... }: key, button and drag give the
 *   program's handlers a character typed or the pointer, in the window's
 *   pixels; a page adds its own kinds (Module.quorvaneMessages);
 * - when the program exits, the loop and input stop and the last picture
 *   stays on the page.
 */
mergeInto(LibraryManager.library, {
  $QuorvaneToolkit__deps: ['$GLUT', '$handleException', '$Asyncify', '$dynCall'],
  $QuorvaneToolkit: {
    // Its messages call the idle handler, each in a task of its own, so that
    // input is taken between calls.
    loop: null,
    swapped: false,
    waiting: false,
    // While the idle handler runs: when it was called, by performance.now()
    // and by the program's clock, when it swapped and when it woke, and
    // whether it sleeps, with the messages that came meanwhile.
    idleSince: null,
    clockThen: 0,
    swappedAt: 0,
    wokeAt: 0,
    asleep: false,
    held: [],
    // Where the program's clock reads 0, by performance.now(), and the
    // smallest step of performance.now(), which browsers coarsen (to 0.1 ms
    // or 1 ms, say): found at the start, from the moment its reading changes.
    clockOrigin: 0,
    clockStep: 1,
    // How late the idle handler's next call comes after the earliest moment
    // a sleep allowed, the later of its timer's and its deadline's, in ms:
    // the latest of the last ones, each older one counting the less. It is
    // the timer's lateness, the program's return from its spin, and the
    // loop's message to call it again.
    timerLate: 0.5,
    sleptUntil: null,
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

    // What the page's messages do, by type; a page adds its own.
    messages: {
      key: function(data) {
        QuorvaneToolkit.at(data);
        if (GLUT.keyboardFunc) dynCall('viii', GLUT.keyboardFunc, [data.key, data.x, data.y]);
      },
      button: function(data) {
        QuorvaneToolkit.at(data);
        if (GLUT.mouseFunc) {
          dynCall('viiii', GLUT.mouseFunc, [data.button, data.up ? 1 : 0, data.x, data.y]);
        }
      },
      drag: function(data) {
        QuorvaneToolkit.at(data);
        if (GLUT.motionFunc) dynCall('vii', GLUT.motionFunc, [data.x, data.y]);
      },
    },
    at: function(data) {
      QuorvaneToolkit.x = data.x;
      QuorvaneToolkit.y = data.y;
    },

    // A message from the page: taken now, or once the sleeping handler
    // returns; the loop goes on after it, whatever it changed.
    onMessage: function(event) {
      if (QuorvaneToolkit.asleep) {
        QuorvaneToolkit.held.push(event.data);
        return;
      }
      QuorvaneToolkit.take(event.data);
      if (QuorvaneToolkit.waiting) {
        QuorvaneToolkit.waiting = false;
        QuorvaneToolkit.loop.port2.postMessage(0);
      }
    },

    take: function(data) {
      var handler = QuorvaneToolkit.messages[data.type];
      if (!handler) return;
      QuorvaneToolkit.call(function() { handler(data); });
      if (!ABORT && Module['quorvaneTaken']) Module['quorvaneTaken'](data);
    },

    onIdle: function() {
      if (ABORT || !GLUT.idleFunc) return;
      QuorvaneToolkit.swapped = false;
      QuorvaneToolkit.clockThen = _quorvaneElapsedMillis();
      var now = QuorvaneToolkit.idleSince = QuorvaneToolkit.wokeAt = performance.now();
      if (QuorvaneToolkit.sleptUntil !== null) {
        var late = now - QuorvaneToolkit.sleptUntil;
        QuorvaneToolkit.timerLate = Math.min(1, Math.max(late, 0.95 * QuorvaneToolkit.timerLate));
        QuorvaneToolkit.sleptUntil = null;
      }
      QuorvaneToolkit.call(function() { _quorvaneRunIdle(GLUT.idleFunc); });
      // Asleep, the handler returns later, from its wake-up.
      if (!QuorvaneToolkit.asleep) QuorvaneToolkit.idleReturned();
    },

    // The messages held while the handler slept are taken now, in the order
    // they came; after them, the handler is called again whatever they
    // changed.
    idleReturned: function() {
      var since = QuorvaneToolkit.idleSince;
      QuorvaneToolkit.idleSince = null;
      if (ABORT) return;
      if (QuorvaneToolkit.swapped && Module['quorvaneIdled']) {
        Module['quorvaneIdled']({ start: since, swapped: QuorvaneToolkit.swappedAt,
                                  woke: QuorvaneToolkit.wokeAt, end: performance.now() });
      }
      var held = QuorvaneToolkit.held;
      QuorvaneToolkit.held = [];
      held.forEach(QuorvaneToolkit.take);
      if (ABORT) return;
      if (QuorvaneToolkit.swapped || held.length > 0) {
        QuorvaneToolkit.loop.port2.postMessage(0);
      } else {
        QuorvaneToolkit.waiting = true;
      }
    },

    // Where the program's clock reads 0, by performance.now(): the moment
    // its reading changes, less the reading, taken where performance.now()
    // reads the same just before and just after the program's reading, so
    // that it is the value the program read. A reading before it alone is a
    // whole step early when the step falls between the two: on a 1 ms clock,
    // every frame's moment a millisecond early, which the program's spin
    // then waits out. It waits for that, a millisecond or two, once; on a
    // clock so fine that it never reads the same twice around the program's,
    // it takes the reading before after 10 ms.
    findClockOrigin: function() {
      var first = _quorvaneElapsedMillis();
      var last = performance.now();
      var giveUpAt = last + 10;
      // The smallest step between two readings of performance.now() in a row.
      var read = function() {
        var now = performance.now();
        if (now > last) QuorvaneToolkit.clockStep = Math.min(QuorvaneToolkit.clockStep, now - last);
        last = now;
        return now;
      };
      for (;;) {
        var before = read();
        var reading = _quorvaneElapsedMillis();
        if (reading !== first && (read() === before || before > giveUpAt)) {
          QuorvaneToolkit.clockOrigin = before - reading;
          return;
        }
        first = reading;
      }
    },

    // How long the idle handler sleeps after its frame's swap, in whole ms,
    // as timers take them; -1 outside it. The program read its clock just
    // after the call began (at the reading taken just before, or a
    // millisecond later), and starts its next frame once the clock reads one
    // pause more. A frame that starts anywhere within that millisecond keeps
    // the pace, since the program's next deadline is counted from its whole
    // millisecond: so the timer is aimed into that millisecond, where it
    // fires even as late as timers fire here and with the clock as coarse as
    // it is; and where that cannot be known, at the millisecond before,
    // which leaves the program's spin less than one to wait.
    sleepAfterSwap: function() {
      if (QuorvaneToolkit.idleSince === null) return -1;
      var opens = QuorvaneToolkit.clockOrigin + QuorvaneToolkit.clockThen +
                  _quorvaneFramePauseMillis();
      var now = performance.now();
      var sleep = Math.ceil(opens - now);
      var into = now + sleep - opens;
      if (into + QuorvaneToolkit.clockStep + QuorvaneToolkit.timerLate > 1) sleep -= 1;
      if (sleep >= 0) QuorvaneToolkit.sleptUntil = Math.max(now + sleep, opens);
      return sleep;
    },

    sleep: function(wakeUp, sleep) {
      QuorvaneToolkit.asleep = true;
      setTimeout(function() { QuorvaneToolkit.wake(wakeUp); }, sleep);
    },

    // Wakes the idle handler, which spins to the end of its pause, if any is
    // left, and returns.
    wake: function(wakeUp) {
      QuorvaneToolkit.asleep = false;
      QuorvaneToolkit.wokeAt = performance.now();
      QuorvaneToolkit.call(wakeUp);
      QuorvaneToolkit.idleReturned();
    },

    // The program's keys, as the page is told them.
    keys: function() {
      return { step: String.fromCharCode(_quorvaneStepKey()), pause: String.fromCharCode(_quorvanePauseKey()),
               quit: String.fromCharCode(_quorvaneQuitKey()) };
    },

    // The display handler, as for a window shown.
    display: function() {
      QuorvaneToolkit.call(function() {
        if (GLUT.displayFunc) dynCall('v', GLUT.displayFunc);
      });
    },
  },

  glutInit: function(argcp, argv) {
    GLUT.initTime = Date.now();
  },

  glutInitWindowSize: function(width, height) {
    Module['canvas'].width = GLUT.initWindowWidth = width;
    Module['canvas'].height = GLUT.initWindowHeight = height;
  },

  glutCreateWindow__deps: ['$GL', '$Browser', '$QuorvaneToolkit'],
  glutCreateWindow: function(name) {
    var canvas = Module['canvas'];
    // The page's first word from the program: its window, and its keys by
    // what each is for, as characters.
    postMessage({ type: 'window', title: UTF8ToString(name), width: canvas.width,
                  height: canvas.height, keys: QuorvaneToolkit.keys() });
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
    // is Browser's in Emscripten 3.1.69.
    // Workaround (Debian 12; Emscripten 3.1.6): it is Module's there.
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

  // The frame goes to the page at once. In the idle handler, the swap is
  // where it sleeps, giving the worker's event loop back meanwhile, which
  // also shows a frame drawn to a canvas of the page's; called again as the
  // handler wakes, it only returns.
  glutSwapBuffers__deps: ['$QuorvaneToolkit', '$Asyncify'],
  glutSwapBuffers: function() {
    var sleep = 0;
    if (Asyncify.state === Asyncify.State.Normal) {
      Module['quorvaneShow'](Module['canvas']);
      QuorvaneToolkit.swapped = true;
      QuorvaneToolkit.swappedAt = performance.now();
      sleep = QuorvaneToolkit.sleepAfterSwap();
      if (sleep < 0) return;
    }
    Asyncify.handleSleep(function(wakeUp) { QuorvaneToolkit.sleep(wakeUp, sleep); });
  },

  // The first frame is the page's `quorvaneStart`'s, which draws it as the
  // window is first shown and tells the page it is ready; every later one
  // the idle handler's.
  glutMainLoop__deps: ['$QuorvaneToolkit'],
  glutMainLoop: function() {
    var own = Module['quorvaneMessages'] || {};
    Object.keys(own).forEach(function(type) { QuorvaneToolkit.messages[type] = own[type]; });
    onmessage = QuorvaneToolkit.onMessage;
    QuorvaneToolkit.loop = new MessageChannel();
    QuorvaneToolkit.loop.port1.onmessage = QuorvaneToolkit.onIdle;
    QuorvaneToolkit.findClockOrigin();
    QuorvaneToolkit.call(Module['quorvaneStart']);
    if (!ABORT) QuorvaneToolkit.loop.port2.postMessage(0);
    throw 'unwind';
  },
});
