// The learner's page's address: the values that differ from the program's,
// the frame while paused, and the sample marked. Whatever it holds, the page
// opens, and says what it ignored and why.
import { names, page } from './state.js';

// The bounds a reader may choose within; the program's own values come from
// the figure itself once it runs. Frames are numbered from 1, the first.
export var bounds = {
  freqX: { min: 0.1, max: 20, whole: false },
  freqY: { min: 0.1, max: 20, whole: false },
  phaseStep: { min: 0.001, max: 0.5, whole: false },
  traceSamples: { min: 2, max: 2000, whole: true },
  frame: { min: 1, max: 1000000, whole: true },
  sample: { min: 0, max: Infinity, whole: true },
};

// Why a value is refused, in words; '' if it is taken. A sample's upper
// bound is the last sample drawn, known once the figure runs.
export function refusal(name, text) {
  var bound = bounds[name];
  if (!/^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$/.test(text)) return 'not a number';
  var value = Number(text);
  if (name === 'sample' && value < 0) return 'before the first sample, 0';
  if (value < bound.min || value > bound.max) {
    return 'outside ' + bound.min + ' to ' + bound.max;
  }
  if (bound.whole && Number.isFinite(value) && !Number.isInteger(value)) return 'not a whole number';
  return '';
}

export function parseAddress() {
  var found = {};
  var ignored = [];
  var sampleText = '';
  var hash = window.location.hash.replace(/^#/, '');
  if (!hash) return { found: found, ignored: ignored };
  hash.split('&').forEach(function(part) {
    if (!part) return;
    var at = part.indexOf('=');
    var name, text;
    try {
      name = decodeURIComponent(at < 0 ? part : part.slice(0, at));
      text = at < 0 ? '' : decodeURIComponent(part.slice(at + 1));
    } catch {
      ignored.push(part + ' (not valid percent-encoding)');
      return;
    }
    if (name === 'sample') {
      var why = text === 'ball' ? '' : refusal('sample', text);
      if (why) ignored.push('sample=' + text + ' (' + why + ')');
      else {
        found.sample = text === 'ball' ? 'ball' : Number(text);
        sampleText = text;
      }
      return;
    }
    if (!name) {
      ignored.push(part + ' (no name)');
      return;
    }
    if (!Object.prototype.hasOwnProperty.call(bounds, name)) {
      ignored.push(name + ' (no such setting)');
      return;
    }
    var refused = refusal(name, text);
    if (refused) ignored.push(name + '=' + text + ' (' + refused + ')');
    else found[name] = Number(text);
  });
  return { found: found, ignored: ignored, sampleText: sampleText };
}

export function writeAddress() {
  // Until the frame the address names is shown, the address stays as it is.
  if (!page.settled) return;
  var parts = [];
  names.forEach(function(name) {
    if (page.shape[name] !== page.program[name]) parts.push(name + '=' + page.shape[name]);
  });
  if (!page.running && page.shownFrame !== null) parts.push('frame=' + page.shownFrame);
  if (page.marked !== null) parts.push('sample=' + page.marked);
  var hash = parts.length ? '#' + parts.join('&') : '';
  if (hash !== window.location.hash) {
    window.history.replaceState(null, '', hash || window.location.pathname + window.location.search);
  }
}
