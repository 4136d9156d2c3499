// The numbers the learner's page works out: how far apart two doubles are,
// where a point lands in the window, the step's exact value, and whether
// the figure closes.
import { page } from './state.js';
import { bounds } from './address.js';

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

// Fractions of whole numbers, top / bottom, as BigInts, bottom > 0.
function gcd(a, b) {
  while (b !== 0n) {
    var r = a % b;
    a = b;
    b = r;
  }
  return a;
}
function lowest(top, bottom) {
  var g = gcd(top < 0n ? -top : top, bottom);
  return { top: top / g, bottom: bottom / g };
}
// A double as a fraction in lowest terms: exactly, from its bits, where the
// bottom is a power of two; or as the decimal the page shows it by, the
// shortest that reads back as the same double, which is how a reader writes
// it.
export function exactFraction(value) {
  bits.setFloat64(0, value);
  var n = bits.getBigUint64(0);
  var biased = Number((n >> 52n) & 0x7ffn);
  var mantissa = n & 0xfffffffffffffn;
  if (biased === 0) biased = 1;
  else mantissa |= 1n << 52n;
  var top = n >> 63n ? -mantissa : mantissa;
  // The value is mantissa x 2^(biased - 1075).
  var shift = biased - 1075;
  return shift >= 0 ? { top: top << BigInt(shift), bottom: 1n } : lowest(top, 1n << BigInt(-shift));
}
export function decimalFraction(value) {
  var parts = /^(-?\d+)(?:\.(\d+))?(?:e([-+]\d+))?$/.exec(String(value));
  var decimals = parts[2] || '';
  var exponent = Number(parts[3] || 0) - decimals.length;
  var top = BigInt(parts[1] + decimals);
  return exponent >= 0 ? { top: top * 10n ** BigInt(exponent), bottom: 1n } :
    lowest(top, 10n ** BigInt(-exponent));
}
// A double's exact value in decimal: it always ends, as top / 2^k is
// top x 5^k / 10^k.
function powerOfTwo(bottom) { return bottom.toString(2).length - 1; }
export function exactDecimal(value) {
  var f = exactFraction(value);
  var k = powerOfTwo(f.bottom);
  var digits = ((f.top < 0n ? -f.top : f.top) * 5n ** BigInt(k)).toString().padStart(k + 1, '0');
  var point = digits.length - k;
  return (f.top < 0n ? '-' : '') + digits.slice(0, point) + (k ? '.' + digits.slice(point) : '');
}

// The step in words: the double the program holds, exactly.
export function stepWords(step) {
  var f = exactFraction(step);
  var k = powerOfTwo(f.bottom);
  var held = f.top + (k ? ' / 2^' + k : '');
  var exact = exactDecimal(step);
  if (exact === String(step)) {
    return 'The step, ' + step + ', is a double exactly, ' + held + '; the ulps below show whether ' +
      'the additions round all the same.';
  }
  return 'The step is not ' + step + ' but the double nearest it, ' + held + ' = ' + exact +
    ' exactly. Each addition of it rounds again, so a phase or an s reached by additions drifts from ' +
    'the same by one multiplication: the ulps below count how far.';
}

// A frame's phase, reached by frame - 1 additions of the step from 0, and
// the same by one multiplication: how far apart, in words.
export function phaseWords(frame) {
  var additions = frame.frame - 1;
  var atOnce = additions * frame.step;
  var apart = ulpsApart(frame.phase, atOnce);
  return ' Its phase, ' + additions + ' additions of the step from 0, is ' + (apart === 0 ?
    additions + ' \u00d7 step worked out at once, to the last bit.' :
    apart + ' ulp' + (apart === 1 ? '' : 's') + ' from ' + additions + ' \u00d7 step worked out at once, ' +
    full(atOnce) + '.');
}

// The figure's period and whether it closes. With freqX : freqY = p : q in
// lowest whole terms (as the decimals are written), x and y come back
// together once freqX s = 2 pi p and freqY s = 2 pi q: the period P is
// 2 pi p / freqX. With p even (and so q odd), cos(p pi - t) = cos t and
// sin(q pi - t) = sin t, so x(P/2 - s) = x(s) and y(P/2 - s) = y(s): the
// trace runs back over itself. With p odd it is a closed loop. p, q and
// P / pi (piTop / piBottom, in lowest terms) as numbers, and as BigInts in
// `exact`, which stay whole however many digits the values have.
export function closing(values) {
  var x = decimalFraction(values.freqX);
  var y = decimalFraction(values.freqY);
  var ratio = lowest(x.top * y.bottom, y.top * x.bottom);
  var period = lowest(2n * ratio.top * x.bottom, x.top);
  var exact = { p: ratio.top, q: ratio.bottom, piTop: period.top, piBottom: period.bottom };
  return { p: Number(exact.p), q: Number(exact.q), piTop: Number(exact.piTop), piBottom: Number(exact.piBottom),
           s: Math.PI * Number(exact.piTop) / Number(exact.piBottom), retraces: exact.p % 2n === 0n,
           exact: exact };
}
// A multiple of pi, top / bottom of it, in words.
export function piWords(top, bottom) {
  var f = lowest(BigInt(top), BigInt(bottom));
  return (f.top === 1n ? '' : String(f.top)) + '\u03c0' + (f.bottom === 1n ? '' : ' / ' + f.bottom);
}
function times(n) { return n === 1n ? 'once' : n + ' times'; }
// Whether the figure drawn with `shape` closes or turns back, and why, in
// words; the view box is the program's.
export function closingWords(shape) {
  var figure = closing(shape);
  var c = figure.exact;
  var halfWidth = page.program.halfWidth;
  var halfHeight = page.program.halfHeight;
  var frames = figure.s / shape.phaseStep;
  var written = String(c.p) === String(shape.freqX) && String(c.q) === String(shape.freqY);
  var words = 'freqX : freqY = ' + shape.freqX + ' : ' + shape.freqY +
    (written ? ', in lowest whole terms' : ' = ' + c.p + ' : ' + c.q + ' in lowest whole terms') +
    ', so x and y come back together every s = ' + piWords(c.piTop, c.piBottom) + ' (' +
    (figure.s < 1e6 ? fixed(figure.s, 4) : figure.s.toPrecision(4)) + '), the period P: ' +
    (frames < 1e6 ? fixed(frames, 2) : frames.toPrecision(4)) + ' steps of ' + shape.phaseStep + '. ';
  if (frames / 4 > bounds.frame.max) {
    return words + 'That is far past frame ' + bounds.frame.max + ', the last this page goes to: here the ' +
      'trace never comes back on itself, neither closing nor turning back.';
  }
  if (figure.retraces) {
    // At P/4 and 3P/4, cos(p pi / 2) and cos(3 p pi / 2) are both (-1)^(p/2),
    // and sin(q pi / 2) = (-1)^((q - 1)/2) = -sin(3 q pi / 2).
    var endX = (c.p / 2n) % 2n === 0n ? halfWidth : -halfWidth;
    var endY = ((c.q - 1n) / 2n) % 2n === 0n ? halfHeight : -halfHeight;
    return words + c.p + ' is even, so x(P/2 \u2212 s) = x(s) and y(P/2 \u2212 s) = y(s), with P/2 = ' +
      piWords(c.piTop, 2n * c.piBottom) + ': the trace is an open arc, from (' + endX + ', ' + endY +
      ') at s = ' + piWords(c.piTop, 4n * c.piBottom) + ' to (' + endX + ', ' + -endY + ') at s = ' +
      piWords(3n * c.piTop, 4n * c.piBottom) + ', where x and y turn at once, and traced forward and back: no loops.';
  }
  return words + c.p + ' is odd, so nothing turns back: the trace is a closed loop. x = \u00b1' + halfWidth +
    ' is reached ' + times(c.p) + ' on each side edge, the loops stacked up the sides (freqX\'s term, ' + c.p +
    '), and y = \u00b1' + halfHeight + ' ' + times(c.q) + ' along the top and the bottom (freqY\'s, ' + c.q + ').';
}
