// The start of the learner's worker (before the figure's runtime): the figure
// draws to a canvas of the worker's own, and the page steers it with
// messages of one shape, { type, ... }, once it is ready:
//   step                the space key: one frame
//   pause               the "a" key: pause or resume
//   goto {frame}        frame n, from a phase of 0 by n additions
//   shape {freqX, freqY, phaseStep, traceSamples}
//                       new values, and the frame shown drawn again with them
//   tour {count}        the frames from the one shown on, each as tourFrame
//                       {picture, index}, then the frame shown again
// and is told: window {title, width, height}, ready {values...}, frame
// {picture, frame, phase, step, vertices, ball}, pace {draw, spin, idle}, and noWebGL, lost or failed.
Module['canvas'] = new OffscreenCanvas(1, 1);
Module['noExitRuntime'] = true;

var learn = {
  started: false,
  startPaused: false,
  // The index of the next frame drawn: frame 0 is drawn at a phase of 0.
  nextFrame: 0,
  shown: 0,
  // The idle handler's time line: when its call began, when it swapped,
  // when it returned (performance.now(), ms).
  idleStart: 0,
  swappedAt: 0,
  lastReturn: null,
  inIdle: false,
  loop: null,
  looping: false,
  // The index within the tour of the frame being drawn for it, or null.
  touring: null,
};

Module['learnWindow'] = function(title, width, height) {
  postMessage({ type: 'window', title: title, width: width, height: height });
};
Module['learnLost'] = function() {
  postMessage({ type: 'lost' });
};
Module['learnNoWebGL'] = function() {
  postMessage({ type: 'noWebGL' });
};
Module['onAbort'] = function() {
  postMessage({ type: 'failed' });
};
Module['printErr'] = function(text) {
  console.warn(text);
};

Module['learnSwapped'] = function(picture) {
  learn.swappedAt = performance.now();
  if (learn.touring !== null) {
    Module['_learnForgetFrame']();
    postMessage({ type: 'tourFrame', picture: picture, index: learn.touring }, [picture]);
    return;
  }
  var count = Module['_learnVertexCount']();
  var from = Module['_learnVertices']() / 8;
  var vertices = new Float64Array(HEAPF64.subarray(from, from + 2 * count));
  Module['_learnForgetFrame']();
  learn.shown = learn.nextFrame++;
  postMessage({
    type: 'frame', picture: picture, frame: learn.shown, phase: Module['_learnFramePhase'](),
    step: Module['_learnPhaseStep'](),
    vertices: vertices, ball: [Module['_learnBallX'](), Module['_learnBallY']()],
    idle: learn.inIdle,
  }, [picture, vertices.buffer]);
};

function learnPace(draw, spin, idle) {
  postMessage({ type: 'pace', draw: draw, spin: spin, idle: idle });
}

function learnRunning() {
  return Module['_learnAnimating']() !== 0;
}

// One call of the idle handler in a task of its own, so that the page's
// messages are taken between calls.
function learnTick() {
  learn.looping = false;
  if (ABORT || !learnRunning()) return;
  var start = performance.now();
  var idle = learn.lastReturn === null ? null : start - learn.lastReturn;
  learn.inIdle = true;
  try {
    Module['_learnIdle']();
  } finally {
    learn.inIdle = false;
  }
  var end = performance.now();
  learn.lastReturn = end;
  learnPace(learn.swappedAt - start, end - learn.swappedAt, idle);
  learnLoop();
}

function learnLoop() {
  if (learn.looping || !learnRunning()) return;
  learn.looping = true;
  learn.loop.port2.postMessage(0);
}

Module['learnReady'] = function() {
  learn.loop = new MessageChannel();
  learn.loop.port1.onmessage = learnTick;
  onmessage = learnMessage;
  // The window's first frame is the display handler's, as when it is first
  // shown; asked to start paused, the figure gets its pause key then.
  Module['_learnGoTo'](0);
  if (learn.startPaused) Module['_learnKey'](quorvaneKeys.pause.charCodeAt(0));
  postMessage({
    type: 'ready', freqX: Module['_learnFreqX'](), freqY: Module['_learnFreqY'](),
    phaseStep: Module['_learnPhaseStep'](), traceSamples: Module['_learnTraceSamples'](),
    mostSamples: Module['_learnMostSamples'](), halfWidth: Module['_learnHalfWidth'](),
    halfHeight: Module['_learnHalfHeight'](), frameDelay: Module['_learnFrameDelay'](),
    running: learnRunning(),
  });
  learnLoop();
};

function learnMessage(event) {
  var data = event.data;
  if (ABORT) return;
  if (data.type === 'step') {
    Module['_learnKey'](quorvaneKeys.step.charCodeAt(0));
  } else if (data.type === 'pause') {
    Module['_learnKey'](quorvaneKeys.pause.charCodeAt(0));
    learn.lastReturn = null;
    postMessage({ type: 'running', running: learnRunning() });
    learnLoop();
  } else if (data.type === 'goto') {
    learn.nextFrame = data.frame;
    Module['_learnGoTo'](data.frame);
  } else if (data.type === 'tour') {
    // Each frame of the tour reached as "go to frame n" reaches it.
    for (var i = 0; i < data.count; i++) {
      learn.touring = i;
      Module['_learnGoTo'](learn.shown + i);
    }
    learn.touring = null;
    learn.nextFrame = learn.shown;
    Module['_learnGoTo'](learn.shown);
  } else if (data.type === 'shape') {
    Module['_learnShape'](data.freqX, data.freqY, data.phaseStep, data.traceSamples);
    learn.nextFrame = learn.shown;
    Module['_learnGoTo'](learn.shown);
  }
}

// Whether to start paused is in the worker's address (#paused), known
// before the runtime starts, however soon that is.
learn.startPaused = self.location.hash === '#paused';
