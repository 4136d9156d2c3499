/**
 * The toolkit as a page needs it, in place of the parts of Emscripten's own
 * that behave unlike the desktop's or unlike a web page: the page's title is
 * the window's; keys come from the canvas alone, and only while it has the
 * focus, as the characters typed; frames come from requestAnimationFrame, one
 * call of the idle handler each; and when the program exits, the animation
 * and input stop and the last picture stays.
 */
mergeInto(LibraryManager.library, {
  $QuorvanePage__deps: ['$GLUT', '$Browser', '$handleException'],
  $QuorvanePage: {
    frameRequest: 0,
    listeners: [],

    // Runs one of the program's handlers; an exit from it stops the page.
    call: function(handler) {
      if (ABORT) return;
      try {
        handler();
      } catch (e) {
        handleException(e);
      }
      if (ABORT) QuorvanePage.stop();
    },

    listen: function(target, type, listener) {
      target.addEventListener(type, listener, true);
      QuorvanePage.listeners.push([target, type, listener]);
    },

    stop: function() {
      cancelAnimationFrame(QuorvanePage.frameRequest);
      QuorvanePage.listeners.forEach(function(entry) {
        entry[0].removeEventListener(entry[1], entry[2], true);
      });
      QuorvanePage.listeners = [];
    },

    // A character typed reaches the program as typed, so Caps Lock's "A" is
    // not "a". Named keys such as Tab, and shortcuts, are the browser's.
    onKeydown: function(event) {
      var key = event.key;
      if (key.length != 1 || event.ctrlKey || event.altKey || event.metaKey) return;
      var code = key.charCodeAt(0);
      if (code > 255 || !GLUT.keyboardFunc) return;
      event.preventDefault();
      QuorvanePage.call(function() {
        {{{ makeDynCall('viii', 'GLUT.keyboardFunc') }}}(code, Browser.mouseX, Browser.mouseY);
      });
    },

    onMousedown: function(event) {
      // The toolkit's handler keeps the browser from focusing the canvas.
      Module['canvas'].focus();
      QuorvanePage.call(function() { GLUT.onMouseButtonDown(event); });
    },

    onFrame: function() {
      QuorvanePage.frameRequest = requestAnimationFrame(QuorvanePage.onFrame);
      if (GLUT.idleFunc) {
        QuorvanePage.call(function() { {{{ makeDynCall('v', 'GLUT.idleFunc') }}}(); });
      }
    },
  },

  glutInit__deps: ['$QuorvanePage'],
  glutInit: function(argcp, argv) {
    GLUT.initTime = Date.now();
    var canvas = Module['canvas'];
    QuorvanePage.listen(canvas, 'keydown', QuorvanePage.onKeydown);
    QuorvanePage.listen(canvas, 'mousedown', QuorvanePage.onMousedown);
    // A drag that leaves the canvas still ends, as a grab on the desktop does.
    QuorvanePage.listen(window, 'mousemove', function(event) {
      QuorvanePage.call(function() { GLUT.onMousemove(event); });
    });
    QuorvanePage.listen(window, 'mouseup', function(event) {
      if (GLUT.buttons == 0) return;
      QuorvanePage.call(function() { GLUT.onMouseButtonUp(event); });
    });
  },

  glutCreateWindow__deps: ['$Browser'],
  glutCreateWindow: function(name) {
    document.title = UTF8ToString(name);
    Module.ctx = Browser.createContext(Module['canvas'], true, true, {
      antialias: (GLUT.initDisplayMode & 0x0080 /*GLUT_MULTISAMPLE*/) != 0,
      depth: (GLUT.initDisplayMode & 0x0010 /*GLUT_DEPTH*/) != 0,
      stencil: (GLUT.initDisplayMode & 0x0020 /*GLUT_STENCIL*/) != 0,
      alpha: (GLUT.initDisplayMode & 0x0008 /*GLUT_ALPHA*/) != 0
    });
    return Module.ctx ? 1 : 0;
  },

  glutIdleFunc: function(func) {
    GLUT.idleFunc = func;
  },

  // The first frame is the display handler's, as for a window first shown;
  // every later one the idle handler's.
  glutMainLoop__deps: ['$QuorvanePage'],
  glutMainLoop: function() {
    QuorvanePage.frameRequest = requestAnimationFrame(function() {
      QuorvanePage.frameRequest = requestAnimationFrame(QuorvanePage.onFrame);
      if (GLUT.displayFunc) {
        QuorvanePage.call(function() { {{{ makeDynCall('v', 'GLUT.displayFunc') }}}(); });
      }
    });
    throw 'unwind';
  },
});
