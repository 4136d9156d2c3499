// The learner's page's numbers of the frame: a row for each sample (s by
// repeated addition, the same by one multiplication, how far apart the two
// are, the point in units and in pixels), the ball's row, and the frame's
// and the ball's words.
import { $, page } from './state.js';
import { fixed, full, phaseWords, pipeline, samplesOf, ulpsApart } from './numbers.js';
import { mark, showMark } from './marks.js';

// The table's rows, made once for as many samples as are drawn.
var tbody = document.querySelector('#samples tbody');
var rows = [];
// A row: its button marks what it names when focused, pressed or pointed at.
function makeRow(label, words, which) {
  var row = document.createElement('tr');
  var head = document.createElement('th');
  head.scope = 'row';
  var button = document.createElement('button');
  button.type = 'button';
  button.textContent = label;
  button.setAttribute('aria-label', words);
  button.addEventListener('click', function() { mark(which); });
  button.addEventListener('focus', function() { mark(which); });
  row.addEventListener('pointerenter', function() { mark(which); });
  head.appendChild(button);
  row.appendChild(head);
  var cells = [];
  for (var c = 0; c < 7; c++) {
    var cell = document.createElement('td');
    row.appendChild(cell);
    cells.push(cell);
  }
  return { row: row, cells: cells };
}
function makeRows(count) {
  while (rows.length > count) tbody.removeChild(rows.pop().row);
  while (rows.length < count) {
    var made = makeRow(String(rows.length), 'Mark sample ' + rows.length, rows.length);
    tbody.appendChild(made.row);
    rows.push(made);
  }
}
// The ball's own row, below the samples': its centre, from the running
// parameter less one step.
var ballRow = makeRow('ball', 'Mark the ball', 'ball');
ballRow.row.id = 'ball-row';
document.querySelector('#samples tfoot').appendChild(ballRow.row);
function showCells(cells, texts) {
  texts.forEach(function(words, c) {
    if (cells[c].textContent !== words) cells[c].textContent = words;
  });
}

// The rows marked: the sample's, and the ball's with its words.
export function markRows(sampleMarked, withBall) {
  rows.forEach(function(r, i) { r.row.classList.toggle('marked', i === sampleMarked); });
  ballRow.row.classList.toggle('marked', withBall);
  $('ball-words').classList.toggle('marked', withBall);
}

var pending = false;
var shownAt = 0;
function showNumbers() {
  pending = false;
  shownAt = performance.now();
  if (!page.latest || !page.program) return;
  var frame = page.latest;
  var worked = samplesOf(frame);
  var samples = worked.samples;
  makeRows(samples.length);
  samples.forEach(function(sample, i) {
    var at = pipeline(sample.x, sample.y);
    showCells(rows[i].cells, [full(sample.s), full(sample.direct), String(ulpsApart(sample.s, sample.direct)),
                              fixed(sample.x, 4), fixed(sample.y, 4), fixed(at.across, 1), fixed(at.down, 1)]);
  });
  $('frame-words').textContent = 'Frame ' + frame.frame + ': phase ' + full(frame.phase) +
    ', ' + samples.length + ' samples, from s = phase by ' + samples.length + ' additions of ' +
    frame.step + '.' + phaseWords(frame);
  var ball = pipeline(frame.ball[0], frame.ball[1]);
  var last = samples[samples.length - 1];
  showCells(ballRow.cells, [full(worked.ballS), full(last.direct), String(ulpsApart(worked.ballS, last.direct)),
                            fixed(frame.ball[0], 4), fixed(frame.ball[1], 4), fixed(ball.across, 1),
                            fixed(ball.down, 1)]);
  var apart = ulpsApart(worked.ballS, last.s);
  $('ball-words').textContent = 'The ball sits on sample ' + (samples.length - 1) + ', at (' +
    fixed(frame.ball[0], 4) + ', ' + fixed(frame.ball[1], 4) + ') in units, (' +
    fixed(ball.across, 1) + ', ' + fixed(ball.down, 1) + ') in pixels. Its s, the running ' +
    'parameter less one step, is ' + full(worked.ballS) + (apart === 0 ?
      ', the last sample\'s s to the last bit.' :
      ', ' + apart + ' ulp' + (apart === 1 ? '' : 's') + ' from the last sample\'s ' + full(last.s) + '.');
  showMark();
}

// The numbers of the frame just shown, soon. While running, they are shown
// once a second, which a reader can follow, rather than at every frame:
// laying out the table 50 times a second would keep the page's own thread
// busy on a slow device.
export function numbersSoon() {
  if (pending) return;
  pending = true;
  var wait = page.running ? Math.max(0, shownAt + 1000 - performance.now()) : 0;
  window.setTimeout(function() { window.requestAnimationFrame(showNumbers); }, wait);
}
