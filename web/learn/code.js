// The learner's page's listings of the program's code, each with the
// program's line numbers (learn-code.js, from the sources as built), and the
// line that draws what is marked highlighted.
import { $, ballMarked, page } from './state.js';

var listed = ['displayFrame', 'drawTrace', 'drawMarker', 'curveX', 'curveY', 'onIdle', 'onKey'];
var codeLines = {};

export function showCode() {
  var all = window.quorvaneListings || [];
  var code = $('code');
  listed.forEach(function(name) {
    var listing = all.filter(function(l) { return l.name === name; })[0];
    if (!listing) return;
    var heading = document.createElement('h3');
    heading.textContent = name + ', ' + listing.file + ' line ' + listing.first;
    heading.style.fontSize = '1rem';
    heading.style.margin = '8px 0 2px';
    var pre = document.createElement('pre');
    // Focusable, so that a listing wider than its column scrolls by keyboard.
    pre.tabIndex = 0;
    pre.setAttribute('aria-label', name + ', from ' + listing.file);
    var inner = document.createElement('code');
    listing.lines.forEach(function(text, i) {
      var line = document.createElement('span');
      line.className = 'line';
      var number = document.createElement('span');
      number.className = 'number';
      number.textContent = String(listing.first + i);
      line.appendChild(number);
      line.appendChild(document.createTextNode(text));
      inner.appendChild(line);
      if (name === 'drawTrace' && /glVertex3d\(/.test(text)) codeLines.sample = line;
      if (name === 'drawTrace' && /drawMarker\(/.test(text)) codeLines.ball = line;
    });
    pre.appendChild(inner);
    code.appendChild(heading);
    code.appendChild(pre);
  });
}

// The ball's line is the one that draws it.
export function markCode() {
  if (codeLines.sample) codeLines.sample.classList.toggle('marked', page.marked !== null);
  if (codeLines.ball) codeLines.ball.classList.toggle('marked', ballMarked());
}
