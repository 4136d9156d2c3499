// The numbers the learner's page works out: how far apart two doubles are,
// where a point lands in the window, and where the figure closes.
import { page } from './state.js';

// Numbers as a reader can compare them: enough digits to tell two doubles
// apart in the table, fewer where only the pixel matters.
export function full(value) { return String(value); }
export function fixed(value, digits) { return value.toFixed(digits); }

// How far apart two doubles are, in units in the last place: the count of
// doubles between them, with 0 and -0 alike.
var bits = new DataView(new ArrayBuffer(8));
function ordered(value) {
  bits.setFloat64(0, value);
  var n = bits.getBigInt64(0);
  return n < 0n ? -(n & 0x7fffffffffffffffn) : n;
}
export function ulpsApart(a, b) {
  var d = ordered(a) - ordered(b);
  return Number(d < 0n ? -d : d);
}

// The samples of a frame (the learner's page's table, how-it-works' live
// figures): s by repeated addition as drawTrace takes it,
// and the point as the figure sent it.
export function samplesOf(frame) {
  var samples = [];
  var s = frame.phase;
  var trace = frame.vertices.subarray(8);
  for (var i = 0; i < trace.length / 2; i++) {
    var direct = frame.phase + i * frame.step;
    samples.push({ s: s, direct: direct, x: trace[2 * i], y: trace[2 * i + 1] });
    s += frame.step;
  }
  // The ball's s: the running parameter less one step, as drawTrace takes it.
  return { samples: samples, ballS: s - frame.step };
}

// From the figure's units to normalised coordinates and to the window's
// pixels, as the projection and the viewport take them.
export function pipeline(x, y) {
  var nx = x / page.program.halfWidth;
  var ny = y / page.program.halfHeight;
  var across = (nx + 1) * page.windowSize.width / 2;
  var up = (ny + 1) * page.windowSize.height / 2;
  return { nx: nx, ny: ny, across: across, up: up, down: page.windowSize.height - up };
}

// Where the factors' ratio is one of whole numbers p : q with no common
// factor, x repeats every 2 pi / freqX and y every 2 pi / freqY, and the
// figure closes at the first s that is a whole number of both.
function gcd(a, b) { return b === 0 ? a : gcd(b, a % b); }
export function closing(values) {
  for (var d = 1; d <= 1000; d++) {
    var a = values.freqX * d;
    var b = values.freqY * d;
    if (Math.abs(a - Math.round(a)) > 1e-9 || Math.abs(b - Math.round(b)) > 1e-9) continue;
    a = Math.round(a);
    b = Math.round(b);
    var g = gcd(a, b);
    // s = 2 pi d / g: as a multiple of pi, 2d/g in lowest terms.
    var top = 2 * d;
    var h = gcd(top, g);
    return { p: a / g, q: b / g, piTop: top / h, piBottom: g / h, s: 2 * Math.PI * d / g };
  }
  return null;
}
export function piWords(c) {
  var top = c.piTop === 1 ? '' : String(c.piTop);
  return top + 'π' + (c.piBottom === 1 ? '' : ' / ' + c.piBottom);
}
// Where the figure drawn with `shape` closes, in words.
export function closingWords(shape) {
  var c = closing(shape);
  if (!c) {
    return 'The ratio ' + shape.freqX + ' : ' + shape.freqY + ' is not one ' +
      'of whole numbers up to a thousandth: the figure does not close within any tour shown here.';
  }
  var frames = c.s / shape.phaseStep;
  return 'The ratio ' + shape.freqX + ' : ' + shape.freqY + ' is ' + c.p +
    ' : ' + c.q + ' in whole numbers: the figure closes at s = ' + piWords(c) + ' (' +
    fixed(c.s, 4) + '), which is ' + fixed(frames, 2) + ' steps of ' + shape.phaseStep +
    ', so one tour is ' + Math.round(frames) + ' frames.';
}
