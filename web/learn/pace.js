// The learner's page's pace: the last frames' time lines, as the figure's
// worker tells them (draw, sleep, spin and idle), drawn at most twice a
// second.
import { $ } from './state.js';
import { fixed } from './numbers.js';

var svgNS = 'http://www.w3.org/2000/svg';
var paces = [];
var pacePending = false;

// A frame's time line, newest first, the last ten kept.
export function addPace(pace) {
  paces.unshift(pace);
  if (paces.length > 10) paces.pop();
  if (pacePending) return;
  pacePending = true;
  window.setTimeout(function() {
    window.requestAnimationFrame(function() { pacePending = false; showPace(); });
  }, 500);
}

// The pace: the last frames' draw, sleep, spin and idle, on a time line.
function showPace() {
  var svg = $('pace');
  while (svg.firstChild) svg.removeChild(svg.firstChild);
  var scale = 560 / 25;   // pixels per ms
  var colours = { draw: '#1a4fb5', sleep: '#b35900', spin: '#8e24aa', idle: '#555' };
  paces.forEach(function(pace, i) {
    var x = 70;
    ['draw', 'sleep', 'spin', 'idle'].forEach(function(part) {
      var width = Math.max(0, (pace[part] || 0) * scale);
      var bar = document.createElementNS(svgNS, 'rect');
      bar.setAttribute('x', x);
      bar.setAttribute('y', 4 + i * 12);
      bar.setAttribute('width', width);
      bar.setAttribute('height', 10);
      bar.setAttribute('fill', colours[part]);
      svg.appendChild(bar);
      x += width;
    });
  });
  [0, 10, 20].forEach(function(ms) {
    var tick = document.createElementNS(svgNS, 'text');
    tick.setAttribute('x', 70 + ms * scale);
    tick.setAttribute('y', 136);
    tick.textContent = ms + ' ms';
    svg.appendChild(tick);
  });
  var legend = document.createElementNS(svgNS, 'text');
  legend.setAttribute('x', 0);
  legend.setAttribute('y', 14);
  legend.textContent = 'newest';
  svg.appendChild(legend);
  var last = paces[0];
  if (last) {
    $('pace-words').textContent = 'The last frame: draw ' + fixed(last.draw, 2) + ' ms (blue), sleep ' +
      fixed(last.sleep, 2) + ' ms (orange), spin ' + fixed(last.spin, 2) + ' ms (purple), then ' +
      (last.idle === null ? 'no' : fixed(last.idle, 2) + ' ms') + ' between the idle handler\'s calls ' +
      '(grey); the last ' + paces.length + ' frames, newest on top.';
  }
}
