// The learner's page's controls: the constants' fields, Step, Pause and
// "Go to frame", and the canvas's keys: the program's own, the arrows to
// mark a sample, and the pointer to mark the nearest one.
import { $, names, page, sampleCount, say, shapeMessage } from './state.js';
import { bounds, refusal, writeAddress } from './address.js';
import { closingWords, stepWords } from './numbers.js';
import { status } from './words.js';
import { mark, markNearest } from './marks.js';

export function showControls() {
  names.forEach(function(name) {
    var input = $(name);
    input.min = bounds[name].min;
    input.max = bounds[name].max;
    input.value = page.shape[name];
    $(name + '-note').textContent = 'the program\'s: ' + page.program[name] + ' (' + bounds[name].min +
      ' to ' + bounds[name].max + ')';
  });
}
function takeControls() {
  if (!page.settled) return;
  var next = {};
  var refused = [];
  names.forEach(function(name) {
    var input = $(name);
    var why = refusal(name, input.value);
    input.setAttribute('aria-invalid', String(!!why));
    if (why) refused.push(name + ' ' + (input.value === '' ? '(empty)' : input.value) + ': ' + why +
                          '; kept at ' + page.shape[name]);
    next[name] = why ? page.shape[name] : Number(input.value);
  });
  $('refused').textContent = refused.length ? 'Not taken: ' + refused.join('. ') + '.' : '';
  setShape(next);
}
// New values; whether they differ, in which case the worker draws the frame
// shown again with them.
export function setShape(next) {
  var changed = names.some(function(name) { return next[name] !== page.shape[name]; });
  var shape = page.shape = next;
  $('closing').textContent = closingWords(shape);
  $('step-words').textContent = stepWords(shape.phaseStep);
  if (typeof page.marked === 'number' && page.marked >= shape.traceSamples) page.marked = null;
  if (changed) {
    page.worker.postMessage(shapeMessage(shape));
  }
  writeAddress();
  return changed;
}

export function setRunning(now) {
  page.running = now;
  $('pause').setAttribute('aria-pressed', String(!now));
  $('pause').textContent = now ? 'Pause' : 'Resume';
}

// Frame n, in words: frames are numbered from 1, at a phase of 0.
export function reachedBy(frame) {
  return 'by ' + (frame - 1) + ' additions of the step';
}

function step() {
  if (!page.settled) return;
  page.worker.postMessage({ type: 'step' });
  say(status.oneStep);
}
export function pause() {
  if (!page.settled) return;
  page.worker.postMessage({ type: 'pause' });
}
function goTo() {
  if (!page.settled) return;
  var text = $('frame').value;
  var why = refusal('frame', text);
  $('frame').setAttribute('aria-invalid', String(!!why));
  $('frame-refused').textContent = why ? 'Frame ' + (text === '' ? '(empty)' : text) + ' not taken: ' + why + '.' : '';
  if (why) return;
  if (page.running) {
    // Paused on the way to another frame, the words are that frame's.
    page.pausedToGo = true;
    page.worker.postMessage({ type: 'pause' });
  }
  var frame = Number(text);
  page.worker.postMessage({ type: 'goto', frame: frame });
  say('Frame ' + frame + ', reached ' + reachedBy(frame) + '.');
}

export function takeControlsInput() {
  var canvas = $('canvas');
  $('step').addEventListener('click', step);
  $('pause').addEventListener('click', pause);
  $('go').addEventListener('click', goTo);
  $('frame').addEventListener('keydown', function(event) {
    if (event.key === 'Enter') { event.preventDefault(); goTo(); }
  });
  $('reset').addEventListener('click', function() {
    names.forEach(function(name) { $(name).setAttribute('aria-invalid', 'false'); });
    $('refused').textContent = '';
    setShape(Object.assign({}, page.program));
    showControls();
    say('The program\'s values again.');
  });
  $('constants').addEventListener('submit', function(event) { event.preventDefault(); takeControls(); });
  names.forEach(function(name) { $(name).addEventListener('change', takeControls); });

  canvas.addEventListener('keydown', function(event) {
    if (!page.settled || event.ctrlKey || event.altKey || event.metaKey) return;
    var count = sampleCount();
    var marked = page.marked;
    if (event.key === page.keys.step) step();
    else if (event.key === page.keys.pause) pause();
    else if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') {
      var from = typeof marked === 'number' ? marked :
        (marked === 'ball' ? count - 1 : (event.key === 'ArrowRight' ? -1 : count));
      mark(Math.max(0, Math.min(count - 1, from + (event.key === 'ArrowRight' ? 1 : -1))));
    } else if (event.key === 'Escape') mark(null);
    else return;
    event.preventDefault();
  });
  canvas.addEventListener('pointermove', markNearest);
  canvas.addEventListener('pointerdown', function(event) { canvas.focus(); markNearest(event); });
}
