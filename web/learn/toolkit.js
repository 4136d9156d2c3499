/**
 * The toolkit as the learner's worker needs it. The program's own start-up
 * (shell/main.cpp) runs unchanged: it makes its window, a canvas of the
 * worker's, and registers its handlers; its main loop then returns at once,
 * and the worker (web/learn/worker.js) calls the handlers as the page asks:
 * the idle handler again and again while running, the keys, and frame n.
 * Each buffer swap hands the frame to the worker with what was drawn.
 */
mergeInto(LibraryManager.library, {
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
    Module['learnWindow'](UTF8ToString(name), canvas.width, canvas.height);
    canvas.addEventListener('webglcontextlost', function(event) {
      Module['learnLost']();
      event.preventDefault();
    });
    // The same context as the program's page asks for, so that the same
    // frame gives the same pixels.
    var handle = GL.createContext(canvas, {
      majorVersion: 1,
      antialias: (GLUT.initDisplayMode & 0x0080 /*GLUT_MULTISAMPLE*/) != 0,
      depth: (GLUT.initDisplayMode & 0x0010 /*GLUT_DEPTH*/) != 0,
      stencil: (GLUT.initDisplayMode & 0x0020 /*GLUT_STENCIL*/) != 0,
      alpha: (GLUT.initDisplayMode & 0x0008 /*GLUT_ALPHA*/) != 0
    });
    if (!handle) {
      Module['learnNoWebGL']();
      throw 'unwind';
    }
    GL.makeContextCurrent(handle);
    Module.ctx = GL.getContext(handle).GLctx;
    Module.useWebGL = Browser.useWebGL = true;
    Browser.moduleContextCreatedCallbacks.forEach(function(callback) { callback(); });
    return 1;
  },

  glutIdleFunc: function(func) {
    GLUT.idleFunc = func;
  },

  glutSwapBuffers: function() {
    Module['learnSwapped'](Module['canvas'].transferToImageBitmap());
  },

  // The worker drives the handlers from here on; the runtime stays.
  glutMainLoop: function() {
    Module['learnReady']();
    throw 'unwind';
  },
});
