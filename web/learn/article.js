// how-it-works' live figures (made from the document's `<!-- live KIND -->`
// marks by doc-page.mjs): each runs the figure as the learner's page does,
// learn-figure.js in a worker of its own, starting at the state its
// paragraph speaks of, with that paragraph's controls and numbers. A figure
// starts once it is on screen and pauses when it leaves; with less motion
// asked for, it waits paused for its Pause button. Until it shows a frame,
// and wherever it cannot run (no worker, no OffscreenCanvas, no WebGL), it
// stays hidden and the document's pictures are all there is.
import { names, page, shapeMessage } from './state.js';
import { bounds, refusal } from './address.js';
import { closing, closingWords, fixed, full, piWords, pipeline, samplesOf, ulpsApart } from './numbers.js';
import { quorvaneScreen } from './screen.js';

var reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)').matches;
var svgNS = 'http://www.w3.org/2000/svg';

function plural(count, word) { return count + ' ' + word + (count === 1 ? '' : 's'); }

// What each kind of figure says of the frame shown, in the digits its
// paragraph quotes; `live` is the figure's state, `frame` the worker's last
// frame.
var numbersOf = {
  'view-box': function(live, frame) {
    var worked = samplesOf(frame);
    var i = Math.min(live.sample, worked.samples.length - 1);
    var sample = worked.samples[i];
    var at = pipeline(sample.x, sample.y);
    mark(live, at);
    return ['Frame ' + frame.frame + ', sample ' + i + ': s = ' + full(sample.s) + '.',
            'In units (' + fixed(sample.x, 4) + ', ' + fixed(sample.y, 4) + '); normalised (' +
            fixed(at.nx, 4) + ', ' + fixed(at.ny, 4) + ').',
            'In pixels: across = ' + fixed(at.across, 1) + ', down = ' + fixed(at.down, 1) + '.'];
  },
  samples: function(live, frame) {
    var samples = samplesOf(frame).samples;
    var most = 0;
    var at = 0;
    samples.forEach(function(sample, i) {
      var apart = ulpsApart(sample.s, sample.direct);
      if (apart > most) { most = apart; at = i; }
    });
    return ['Frame ' + frame.frame + ': phase ' + full(frame.phase) + '; ' + samples.length +
            ' samples, s = ' + full(samples[0].s) + ' to ' + full(samples[samples.length - 1].s) + '.',
            'By repeated addition and by phase + i × step, the samples differ by up to ' +
            plural(most, 'ulp') + (most ? ', at sample ' + at : '') + '.'];
  },
  ball: function(live, frame) {
    var worked = samplesOf(frame);
    var last = worked.samples[worked.samples.length - 1];
    var apart = ulpsApart(worked.ballS, last.s);
    var at = pipeline(frame.ball[0], frame.ball[1]);
    mark(live, at);
    return ['Frame ' + frame.frame + ': phase ' + full(frame.phase) + '.',
            'The newest sample\'s s = ' + full(last.s) + ', the ball\'s s = ' + full(worked.ballS) +
            ': ' + (apart ? plural(apart, 'ulp') + ' apart.' : 'the same to the last bit.'),
            'The ball\'s centre: (' + fixed(at.across, 1) + ', ' + fixed(at.down, 1) + ') in pixels.'];
  },
  pace: function(live, frame) {
    var pace = live.pace;
    var lines = ['Frame ' + frame.frame + '; ' + (live.running ?
      live.rate + ' frames in the last second.' : 'paused.')];
    if (pace) {
      lines.push('The last frame: the draw ' + fixed(pace.draw, 2) + ' ms, then the wait for its deadline, ' +
                 fixed(page.program.frameDelay * 1000, 0) + ' ms after its start: a sleep of ' + fixed(pace.sleep, 2) +
                 ' ms and the spin ' + fixed(pace.spin, 2) + ' ms.');
    }
    return lines;
  },
  closing: function(live) {
    var shape = live.shape;
    var c = closing(shape);
    var frames = c.s / shape.phaseStep;
    // Past the frames a reader can reach, the learner's page's words say so.
    if (frames / 4 > bounds.frame.max) return [closingWords(shape)];
    return [shape.freqX + ' : ' + shape.freqY + ' is ' + c.p + ' : ' + c.q + ' in lowest terms.',
            'The period: s = ' + piWords(c.piTop, c.piBottom) + ', about ' + fixed(c.s, 1) + ': ' +
              fixed(frames, 2) + ' frames.',
            c.retraces ? c.p + ' is even: an open arc, traced out and back, each way in ' +
              piWords(c.piTop, 2 * c.piBottom) + '.' :
              c.p + ' is odd: a closed loop, gone round once a period.'];
  },
};

// The sample or ball the numbers speak of, ringed on the picture.
function mark(live, at) {
  if (!live.ring) {
    live.ring = document.createElementNS(svgNS, 'circle');
    live.ring.setAttribute('r', 9);
    live.ring.setAttribute('fill', 'none');
    live.ring.setAttribute('stroke', '#1a4fb5');
    live.ring.setAttribute('stroke-width', 3);
    live.element.querySelector('.live-marks').appendChild(live.ring);
  }
  live.ring.setAttribute('cx', fixed(at.across, 1));
  live.ring.setAttribute('cy', fixed(at.down, 1));
}

// The numbers of the frame shown, once an animation frame comes: at most
// once for each of the page's frames, however many the worker sends.
function numbersSoon(live) {
  if (live.pending) return;
  live.pending = true;
  window.requestAnimationFrame(function() {
    live.pending = false;
    if (!live.latest) return;
    var words = numbersOf[live.kind](live, live.latest).join('\n');
    if (live.output.textContent !== words) live.output.textContent = words;
  });
}

function control(live, name) { return live.element.querySelector('[data-control="' + name + '"]'); }

function setRunning(live, running) {
  live.running = running;
  live.element.dataset.running = String(running);
  var pause = control(live, 'pause');
  if (pause) {
    pause.setAttribute('aria-pressed', String(!running));
    pause.textContent = running ? 'Pause' : 'Resume';
  }
}

// Pauses or resumes; the worker answers with its word that it runs or not.
function toggle(live) {
  live.toggling = true;
  live.worker.postMessage({ type: 'pause' });
}

// Frame n, paused there: once the worker has paused, if it runs or is
// about to.
function goTo(live, frame) {
  live.wanted = false;
  live.goal = frame;
  if (live.toggling) return;
  if (live.running) toggle(live);
  else reach(live);
}
function reach(live) {
  live.worker.postMessage({ type: 'goto', frame: live.goal });
  live.goal = null;
}

// A control's value, if it is one the figure takes; refused, it is marked so.
function taken(input, name) {
  var why = refusal(name, input.value);
  input.setAttribute('aria-invalid', String(!!why));
  return why ? null : Number(input.value);
}

function takeControls(live) {
  var frame = control(live, 'frame');
  if (frame) {
    frame.min = bounds.frame.min;
    frame.max = bounds.frame.max;
    frame.addEventListener('change', function() {
      var value = taken(frame, 'frame');
      if (value !== null && live.ready) goTo(live, value);
    });
  }
  var sample = control(live, 'sample');
  if (sample) {
    sample.min = bounds.sample.min;
    sample.addEventListener('change', function() {
      var value = taken(sample, 'sample');
      if (value === null || value >= live.shape.traceSamples) {
        sample.setAttribute('aria-invalid', 'true');
        return;
      }
      live.sample = value;
      numbersSoon(live);
    });
  }
  ['freqX', 'freqY'].forEach(function(name) {
    var input = control(live, name);
    if (!input) return;
    input.min = bounds[name].min;
    input.max = bounds[name].max;
    input.addEventListener('change', function() {
      var value = taken(input, name);
      if (value === null || !live.ready) return;
      live.shape[name] = value;
      live.worker.postMessage(shapeMessage(live.shape));
      numbersSoon(live);
    });
  });
  var pause = control(live, 'pause');
  if (pause) {
    pause.addEventListener('click', function() {
      if (!live.ready) return;
      live.wanted = !live.running;
      steer(live);
    });
  }
}

// Runs or pauses the figure as it is wanted and on screen.
function steer(live) {
  if (!live.ready || live.toggling) return;
  var run = live.wanted && live.onScreen;
  if (run !== live.running) toggle(live);
}

function stop(live) {
  if (live.worker) live.worker.terminate();
  live.worker = null;
  live.element.classList.remove('shown');
  live.element.dataset.stopped = 'true';
}

// The worker's words (web/learn/worker.js), as the learner's page takes them.
function start(live) {
  var worker = live.worker = new Worker('learn-figure.js#paused');
  var element = live.element;
  var frameInput = control(live, 'frame');
  var onMessage = {
    window: function(data) {
      live.canvas.width = data.width;
      live.canvas.height = data.height;
      page.windowSize = { width: data.width, height: data.height };
    },
    ready: function(data) {
      page.program = { halfWidth: data.halfWidth, halfHeight: data.halfHeight, frameDelay: data.frameDelay };
      live.shape = {};
      names.forEach(function(name) { live.shape[name] = data[name]; });
      ['freqX', 'freqY'].forEach(function(name) {
        var input = control(live, name);
        var value = Number(element.dataset[name.toLowerCase()]);
        if (input && value) {
          live.shape[name] = value;
          input.value = value;
        } else if (input) input.value = data[name];
      });
      if (control(live, 'freqX')) {
        worker.postMessage(shapeMessage(live.shape));
      }
      var sample = control(live, 'sample');
      if (sample) {
        sample.max = data.traceSamples - 1;
        sample.value = live.sample;
      }
      // The paragraph's frame, as the document marks it; from now on the
      // attribute follows the frame shown.
      var frame = Number(element.dataset.frame || 1);
      if (frameInput) frameInput.value = frame;
      worker.postMessage({ type: 'goto', frame: frame });
      live.ready = true;
      setRunning(live, data.running);
      element.querySelectorAll('[data-control="pause"]').forEach(function(button) { button.disabled = false; });
      steer(live);
    },
    frame: function(data) {
      if (!live.ready) {
        data.picture.close();
        return;
      }
      live.show(data.picture);
      live.latest = data;
      live.frames++;
      // The frame shown, its phase and first point, for whoever checks them.
      element.dataset.frame = data.frame;
      element.dataset.frames = live.frames;
      element.dataset.phase = data.phase;
      element.dataset.first = data.vertices[8] + ',' + data.vertices[9];
      element.classList.add('shown');
      live.times.push(performance.now());
      while (live.times[0] < performance.now() - 1000) live.times.shift();
      live.rate = live.times.length;
      if (frameInput && live.running && document.activeElement !== frameInput) frameInput.value = data.frame;
      numbersSoon(live);
    },
    pace: function(data) {
      live.pace = data;
    },
    running: function(data) {
      live.toggling = false;
      setRunning(live, data.running);
      if (!data.running && live.goal !== null) reach(live);
      live.times = [];
      numbersSoon(live);
      steer(live);
    },
    noWebGL: function() { stop(live); },
    contextLost: function() { stop(live); },
    failed: function() { stop(live); },
  };
  worker.onmessage = function(event) { onMessage[event.data.type](event.data); };
  worker.onerror = function(event) {
    event.preventDefault();
    stop(live);
  };
}

(function() {
  var figures = document.querySelectorAll('figure.live');
  if (!window.Worker || !window.OffscreenCanvas || !window.IntersectionObserver) return;
  var lives = [];
  figures.forEach(function(element) {
    var canvas = element.querySelector('canvas');
    var show = quorvaneScreen(canvas);
    if (!show) return;
    var live = {
      element: element, kind: element.dataset.live, canvas: canvas, show: show,
      output: element.querySelector('.live-numbers'), worker: null, ready: false, running: false,
      toggling: false, onScreen: false, wanted: !reducedMotion, latest: null, frames: 0, times: [],
      rate: 0, pace: null, shape: null, goal: null, sample: Number(element.dataset.sample || 0), ring: null,
      pending: false,
    };
    takeControls(live);
    lives.push(live);
  });
  // A figure shown only once it runs cannot be seen to come on screen
  // before then: its paragraph is watched too, the figure's place in the
  // document. It is on screen while either is.
  var observer = new IntersectionObserver(function(entries) {
    entries.forEach(function(entry) {
      var live = lives.find(function(candidate) {
        return candidate.anchor === entry.target || candidate.element === entry.target;
      });
      live.seen[entry.target === live.anchor ? 'anchor' : 'figure'] = entry.isIntersecting;
      live.onScreen = live.seen.anchor || live.seen.figure;
      live.element.dataset.onScreen = String(live.onScreen);
      if (live.onScreen && !live.worker && live.element.dataset.stopped !== 'true') start(live);
      steer(live);
    });
  });
  lives.forEach(function(live) {
    live.anchor = live.element.previousElementSibling || live.element.parentElement;
    live.seen = { anchor: false, figure: false };
    observer.observe(live.anchor);
    observer.observe(live.element);
  });
  document.body.dataset.live = 'watching';
})();
