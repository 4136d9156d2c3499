// The learner's page: it runs the figure, built again with its shape values
// as variables (learn-figure.js, in a worker), shows each frame with its
// numbers, and keeps its state in the address. Here: its start, and what it
// does with each of the worker's words; the rest by job, in the modules it
// takes.
import { $, names, page, say } from './state.js';
import { keysWords, status } from './words.js';
import { quorvaneScreen } from './screen.js';
import { quorvaneFullScreen } from './fullscreen.js';
import { bounds, parseAddress, writeAddress } from './address.js';
import { markCode, showCode } from './code.js';
import { numbersSoon } from './table.js';
import { addPace } from './pace.js';
import { reachedBy, setRunning, setShape, showControls, takeControlsInput } from './controls.js';
import { addTourFrame, saveTour } from './tour.js';

(function() {
  var canvas = $('canvas');
  var marks = $('marks');
  var statusLine = $('status');
  var reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)').matches;

  var buttons = ['step', 'pause', 'go', 'reset', 'tour'];
  function stop(words) {
    if (page.worker) page.worker.terminate();
    page.ready = page.settled = false;
    buttons.forEach(function(name) { $(name).disabled = true; });
    // A figure that never showed leaves its words and its code, not an empty
    // picture and table.
    if (!page.latest) document.body.classList.add('no-figure');
    say(words);
  }

  showCode();
  var show = window.OffscreenCanvas && quorvaneScreen(canvas);
  if (!window.Worker || !show) {
    stop(status.noOffscreenCanvas);
    return;
  }
  var address = parseAddress();
  var startAt = address.found.frame;
  // An address that names a frame or a value has the figure start paused,
  // so that every frame it draws is one the page asked for, and the first
  // one shown is the one named: not a frame before it, nor the program's
  // values for a moment. Named values without a frame then run.
  var named = Object.keys(address.found).some(function(name) { return name !== 'sample'; });
  var resume = named && startAt === undefined && !reducedMotion;
  statusLine.textContent = status.loading;
  var worker = page.worker = new Worker('learn-figure.js' + (reducedMotion || named ? '#paused' : ''));
  // The frames the worker has drawn so far, and how many it draws before the
  // one the address names (the first frame and one for each request), known
  // once it is ready; the last frame drawn before then, held back.
  var framesDrawn = 0;
  var framesBefore = null;
  var held = null;

  // A frame shown: its picture at once, its numbers soon after.
  function showFrame(data) {
    show(data.picture);
    page.latest = data;
    page.shownFrame = data.frame;
    numbersSoon();
    if (!page.running && page.settled) writeAddress();
  }

  // Once the frame the address names is shown: the controls, the address,
  // and the status say where the page is.
  function settle() {
    page.settled = true;
    buttons.forEach(function(name) { $(name).disabled = false; });
    // Resumed, the worker's word that it runs writes the address and says so.
    if (resume) return;
    writeAddress();
    say(page.running ? status.running : (reducedMotion && startAt === undefined ?
      status.lessMotion('Resume', page.keys) : 'Paused at frame ' + page.shownFrame + '.'));
  }

  // The figure's ready: its values, and the requests that bring it to the
  // state the address names.
  function ready(data) {
    var program = page.program = {};
    names.forEach(function(name) { program[name] = data[name]; });
    program.halfWidth = data.halfWidth;
    program.halfHeight = data.halfHeight;
    program.frameDelay = data.frameDelay;
    bounds.traceSamples.max = Math.min(bounds.traceSamples.max, data.mostSamples);
    page.shape = Object.assign({}, program);
    var wanted = Object.assign({}, program);
    names.forEach(function(name) { if (name in address.found) wanted[name] = address.found[name]; });
    if (address.found.sample !== undefined) {
      if (address.found.sample === 'ball' || address.found.sample < wanted.traceSamples) {
        page.marked = address.found.sample;
      } else address.ignored.push('sample=' + address.sampleText + ' (past the last sample, ' +
                                  (wanted.traceSamples - 1) + ')');
    }
    page.ready = true;
    setRunning(data.running);
    // Each request below draws one frame, in the order asked.
    var asked = setShape(wanted) ? 1 : 0;
    showControls();
    if (startAt !== undefined) {
      $('frame').value = startAt;
      worker.postMessage({ type: 'goto', frame: startAt });
      asked++;
      $('frame-words').textContent = 'Going to frame ' + startAt + '; its numbers show once it is drawn.';
      say('Going to frame ' + startAt + ', ' + reachedBy(startAt) + '…');
    }
    if (resume) worker.postMessage({ type: 'pause' });
    framesBefore = 1 + asked;
    if (held && framesDrawn >= framesBefore) {
      var first = held;
      held = null;
      showFrame(first);
      settle();
    }
    markCode();
    if (address.ignored.length) {
      $('message').textContent = 'Ignored in the address: ' + address.ignored.join('; ') +
        '. The page opened at the program\'s values for ' + (address.ignored.length === 1 ? 'it' : 'them') + '.';
    }
  }

  // What the page does with each of the worker's words (web/learn/worker.js).
  var onMessage = {
    frame: function(data) {
      framesDrawn++;
      if (framesBefore === null || framesDrawn < framesBefore) {
        if (held) held.picture.close();
        held = data;
        return;
      }
      if (held) held.picture.close();
      held = null;
      showFrame(data);
      if (!page.settled) settle();
    },
    tourFrame: addTourFrame,
    pace: addPace,
    // The first: the window's size and the program's keys.
    window: function(data) {
      canvas.width = data.width;
      canvas.height = data.height;
      page.windowSize = { width: data.width, height: data.height };
      marks.setAttribute('viewBox', '0 0 ' + data.width + ' ' + data.height);
      page.keys = data.keys;
      canvas.setAttribute('aria-label', 'The figure; ' + keysWords(data.keys, ['step', 'pause']) +
                          ', the arrow keys mark the previous or next sample');
    },
    ready: ready,
    running: function(data) {
      setRunning(data.running);
      if (!page.pausedToGo) say(page.running ? status.running : 'Paused at frame ' + page.shownFrame + '.');
      page.pausedToGo = false;
      writeAddress();
    },
    noWebGL: function() { stop(status.noWebGL); },
    contextLost: function() { stop(status.contextLost); },
    failed: function() { stop(status.stopped); },
  };
  worker.onmessage = function(event) {
    onMessage[event.data.type](event.data);
  };
  worker.onerror = function(event) {
    event.preventDefault();
    stop(page.ready ? status.stopped : status.notLoaded);
  };

  quorvaneFullScreen($('stage'), document.querySelector('.figure'), canvas, $('full-screen'), say);
  $('tour').addEventListener('click', saveTour);
  takeControlsInput();
})();
