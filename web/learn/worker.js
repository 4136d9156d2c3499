// The start of the learner's worker (before the figure's runtime): the figure
// draws to a canvas of the worker's own, and the page steers it with
// messages of one shape, { type, ... }, once it is ready:
//   step                the program's step key: one frame
//   pause               its pause key: pause or resume
//   goto {frame}        frame n, from a phase of 0 by n - 1 additions (frames
//                       are numbered from 1, the first frame, at a phase of 0)
//   shape {freqX, freqY, phaseStep, traceSamples}
//                       new values, and the frame shown drawn again with them
//   tour {count}        the frames from the one shown on, each as tourFrame
//                       {picture, index}, then the frame shown again
// and is told: window {title, width, height, keys} first, ready {values...}, frame
// {picture, frame, phase, step, vertices, ball}, pace {draw, sleep, spin,
// idle}, and noWebGL, contextLost or failed. The figure runs on the
// program's page's toolkit (web/toolkit.js), and paces itself as there.
Module['canvas'] = new OffscreenCanvas(1, 1);
Module['noExitRuntime'] = true;

var learn = {
  startPaused: false,
  // The number of the last frame shown, as the figure counts them.
  shown: 1,
  // When the idle handler's last call returned (performance.now(), ms).
  lastReturn: null,
  // The index within the tour of the frame being drawn for it, or null.
  touring: null,
};

Module['onAbort'] = function() {
  postMessage({ type: 'failed' });
};
Module['printErr'] = function(text) {
  console.warn(text);
};

Module['quorvaneShow'] = function(canvas) {
  var picture = canvas.transferToImageBitmap();
  if (learn.touring !== null) {
    Module['_learnForgetFrame']();
    postMessage({ type: 'tourFrame', picture: picture, index: learn.touring }, [picture]);
    return;
  }
  var count = Module['_learnVertexCount']();
  var from = Module['_learnVertices']() / 8;
  var vertices = new Float64Array(HEAPF64.subarray(from, from + 2 * count));
  Module['_learnForgetFrame']();
  learn.shown = Module['_learnFrame']();
  postMessage({
    type: 'frame', picture: picture, frame: learn.shown, phase: Module['_learnFramePhase'](),
    step: Module['_learnPhaseStep'](),
    vertices: vertices, ball: [Module['_learnBallX'](), Module['_learnBallY']()],
    idle: QuorvaneToolkit.idleSince !== null,
  }, [picture, vertices.buffer]);
};

// The idle handler's time line, as the toolkit saw its call: the draw up to
// the swap, the wait for the deadline after it (the worker asleep, then what
// is left of the program's spin: the whole wait, on the desktop), and the
// time since its last call returned. A call that did not sleep woke, for the
// toolkit, as it began.
Module['quorvaneIdled'] = function(call) {
  var idle = learn.lastReturn === null ? null : call.start - learn.lastReturn;
  var woke = Math.max(call.woke, call.swapped);
  learn.lastReturn = call.end;
  postMessage({ type: 'pace', draw: call.swapped - call.start, sleep: woke - call.swapped,
                spin: call.end - woke, idle: idle });
};

function learnRunning() {
  return Module['_learnAnimating']() !== 0;
}

// The window's first frame is the display handler's, as when it is first
// shown; asked to start paused, the figure gets its pause key then.
Module['quorvaneStart'] = function() {
  Module['_learnGoTo'](1);
  if (learn.startPaused) Module['_learnKey'](_quorvanePauseKey());
  postMessage({
    type: 'ready', freqX: Module['_learnFreqX'](), freqY: Module['_learnFreqY'](),
    phaseStep: Module['_learnPhaseStep'](), traceSamples: Module['_learnTraceSamples'](),
    mostSamples: Module['_learnMostSamples'](), halfWidth: Module['_learnHalfWidth'](),
    halfHeight: Module['_learnHalfHeight'](), frameDelay: Module['_learnFrameDelay'](),
    running: learnRunning(),
  });
};

// The page's own messages; the toolkit calls the idle handler meanwhile.
Module['quorvaneMessages'] = {
  step: function() {
    Module['_learnKey'](_quorvaneStepKey());
  },
  pause: function() {
    Module['_learnKey'](_quorvanePauseKey());
    learn.lastReturn = null;
    postMessage({ type: 'running', running: learnRunning() });
  },
  goto: function(data) {
    Module['_learnGoTo'](data.frame);
  },
  // Each frame of the tour reached as "go to frame n" reaches it.
  tour: function(data) {
    for (var i = 0; i < data.count; i++) {
      learn.touring = i;
      Module['_learnGoTo'](learn.shown + i);
    }
    learn.touring = null;
    Module['_learnGoTo'](learn.shown);
  },
  shape: function(data) {
    Module['_learnShape'](data.freqX, data.freqY, data.phaseStep, data.traceSamples);
    Module['_learnGoTo'](learn.shown);
  },
};

// Whether to start paused is in the worker's address (#paused), known
// before the runtime starts, however soon that is.
learn.startPaused = self.location.hash === '#paused';
