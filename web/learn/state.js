// What the learner's page's modules share: its elements, its state, and its
// status line.
import { say as sayOn } from './words.js';

export const $ = function(id) { return document.getElementById(id); };

// The four values that shape the figure.
export const names = ['freqX', 'freqY', 'phaseStep', 'traceSamples'];

// The figure's worker asked to draw with `shape`'s four values.
export function shapeMessage(shape) {
  var message = { type: 'shape' };
  names.forEach(function(name) { message[name] = shape[name]; });
  return message;
}

export const page = {
  program: null,   // the program's values, as the figure reports them
  shape: null,     // the values the figure is drawn with
  running: false,
  ready: false,    // the figure takes requests
  settled: false,  // and shows the frame the address names
  latest: null,    // the last frame's numbers
  shownFrame: null,
  marked: null,    // the sample marked, or 'ball'
  // The window's size and the program's keys, from the figure's first word.
  windowSize: null,
  keys: null,
  worker: null,
  // Whether the figure was paused on the way to another frame, whose words
  // are then the ones said.
  pausedToGo: false,
};

export function say(words) {
  sayOn($('status'), words);
}

// The samples of the last frame; the ball sits on the last one, so marking
// either marks both.
export function sampleCount() { return page.latest ? (page.latest.vertices.length - 8) / 2 : 0; }
export function ballMarked() {
  return page.marked === 'ball' || (page.latest !== null && page.marked === sampleCount() - 1);
}
