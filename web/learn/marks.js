// What the learner's page marks: a sample or the ball, in the picture's
// overlay, the table and the code, with the pipeline's words for it; and
// the sample nearest the pointer.
import { $, ballMarked, page, sampleCount } from './state.js';
import { fixed, full, pipeline, samplesOf } from './numbers.js';
import { markRows } from './table.js';
import { markCode } from './code.js';
import { writeAddress } from './address.js';

var svgNS = 'http://www.w3.org/2000/svg';
var marks = $('marks');

export function mark(which) {
  page.marked = which;
  writeAddress();
  showMark();
}

function drawn(name, attributes) {
  var element = document.createElementNS(svgNS, name);
  Object.keys(attributes).forEach(function(key) { element.setAttribute(key, attributes[key]); });
  marks.appendChild(element);
  return element;
}
// The marks shown, and what they mark on the picture's overlay
// (data-marked: a sample, 'ball' or 'none'), for whoever waits for a mark
// to be in place.
export function showMark() {
  drawMark();
  marks.dataset.marked = page.marked === null ? 'none' : String(page.marked);
}
function drawMark() {
  markCode();
  while (marks.firstChild) marks.removeChild(marks.firstChild);
  var latest = page.latest;
  var marked = page.marked;
  var count = sampleCount();
  var withBall = ballMarked();
  markRows(marked === 'ball' ? count - 1 : marked, withBall);
  if (!latest || !page.program || marked === null) return;
  var worked = samplesOf(latest);
  var x, y, words;
  if (marked === 'ball') {
    x = latest.ball[0];
    y = latest.ball[1];
    words = 'The ball, on sample ' + (count - 1) + ', s = ' + full(worked.ballS);
  } else {
    if (marked >= worked.samples.length) return;
    var sample = worked.samples[marked];
    x = sample.x;
    y = sample.y;
    words = 'Sample ' + marked + ', s = ' + full(sample.s) + (withBall ? ', which the ball sits on' : '');
  }
  var at = pipeline(x, y);
  var size = page.windowSize;
  drawn('circle', { cx: at.across, cy: at.down, r: 7, fill: 'none', stroke: '#1a4fb5', 'stroke-width': 2 });
  if (withBall) {
    // The ball's centre: a cross over the yellow, and its name beside it.
    var centre = pipeline(latest.ball[0], latest.ball[1]);
    var cross = 'M' + (centre.across - 10) + ' ' + centre.down + 'h20M' + centre.across + ' ' +
      (centre.down - 10) + 'v20';
    drawn('path', { 'class': 'ball-mark', d: cross, stroke: '#1a4fb5', 'stroke-width': 2 });
    // Beside the centre, on the side with room for it.
    var label = drawn('text', {
      x: centre.across + (centre.across > size.width - 80 ? -12 : 12),
      y: centre.down < 30 ? centre.down + 24 : centre.down - 14,
      'text-anchor': centre.across > size.width - 80 ? 'end' : 'start',
      fill: '#1a4fb5', stroke: '#fff', 'stroke-width': 3, 'paint-order': 'stroke',
    });
    label.textContent = 'the ball';
  }
  $('pipeline').textContent = words + ': in units (' + fixed(x, 4) + ', ' + fixed(y, 4) +
    ') → normalised (x / ' + page.program.halfWidth + ', y / ' + page.program.halfHeight + ') = (' +
    fixed(at.nx, 4) + ', ' + fixed(at.ny, 4) + ') → pixels across (' + fixed(at.nx, 4) + ' + 1) × ' +
    size.width + ' / 2 = ' + fixed(at.across, 1) + ', up (' + fixed(at.ny, 4) + ' + 1) × ' +
    size.height + ' / 2 = ' + fixed(at.up, 1) + ', so down ' + size.height + ' − ' +
    fixed(at.up, 1) + ' = ' + fixed(at.down, 1) + '.';
}

// Marks the sample nearest the pointer, within 12 pixels of it.
export function markNearest(event) {
  var latest = page.latest;
  if (!latest) return;
  var canvas = $('canvas');
  var box = canvas.getBoundingClientRect();
  var px = (event.clientX - box.left) * page.windowSize.width / box.width;
  var py = (event.clientY - box.top) * page.windowSize.height / box.height;
  var worked = samplesOf(latest);
  var best = null;
  var bestDistance = 12;
  worked.samples.forEach(function(sample, i) {
    var at = pipeline(sample.x, sample.y);
    var d = Math.hypot(at.across - px, at.down - py);
    if (d < bestDistance) { best = i; bestDistance = d; }
  });
  // The ball is drawn over the samples near its centre, so pointing there
  // points at the ball.
  var ball = pipeline(latest.ball[0], latest.ball[1]);
  if (Math.hypot(ball.across - px, ball.down - py) < 12) best = 'ball';
  if (best !== null && best !== page.marked) mark(best);
}
