// The words the site's pages share: the program's page (web/page.js), the
// learner's (web/learn/) and how-it-works (web/learn/doc-page.mjs, which
// builds it in Node). Words that name a key take the program's keys, as its
// worker tells them to the page ({ step, pause, quit }, each a character).
// The site has it as words.js.

// The site's pages, each with its address and its name in links.
export const pages = {
  program: { href: 'index.html', name: 'The program\'s page' },
  learner: { href: 'learn.html', name: 'The learner\'s page' },
  doc: { href: 'how-it-works.html', name: 'How it works' },
};

// A key as the words name it.
export function keyName(key) {
  return key === ' ' ? 'space' : key;
}

// What each key does, as a screen reader is told it: "space steps one
// frame, " and so on, for the keys named, in that order.
const keyDoes = { step: 'steps one frame', pause: 'pauses and resumes', quit: 'quits' };
export function keysWords(keys, which) {
  return which.map((action) => keyName(keys[action]) + ' ' + keyDoes[action]).join(', ');
}

// What the status line says.
export const status = {
  loading: 'Loading the figure…',
  running: 'Running.',
  oneStep: 'One step.',
  noOffscreenCanvas: 'This browser cannot show the figure: it lacks a way to draw outside the page ' +
    '(OffscreenCanvas). A recent Firefox, Chromium or Safari can.',
  noWebGL: 'This browser cannot show the figure: WebGL, which it is drawn with, is turned off ' +
    'or not available here.',
  contextLost: 'The browser took the figure\'s drawing away (WebGL context lost). Reload the page ' +
    'to start again.',
  stopped: 'The figure stopped on an error. Reload the page to start again.',
  notLoaded: 'The figure could not be loaded. Check the connection and reload the page.',
  // Started paused, for a device that asks for less motion: how to start
  // it, by the page's button that does (`resume`) or the pause key.
  lessMotion: function(resume, keys) {
    return 'Paused, as this device asks for less motion. Press ' + resume + ' or ' + keyName(keys.pause) +
      ' to start it; Step or ' + keyName(keys.step) + ' draws one frame.';
  },
};

// Says `words` on a status line: the same words again are still news to a
// screen reader.
export function say(line, words) {
  if (line.textContent === words) line.textContent = '';
  setTimeout(function() { line.textContent = words; }, 0);
}

// The full-screen button's words (web/fullscreen.js), and what the status
// line says as the stage enters and leaves full screen: the whole number
// each of the window's pixels is enlarged by, or none.
export const fullScreen = {
  enter: 'Full screen',
  leave: 'Leave full screen',
  entered: function(scale) {
    return 'Full screen, ' + (scale >= 1 ? 'each pixel shown ' + scale + ' × ' + scale : 'as large as fits') +
      '. Esc or Leave full screen returns.';
  },
  left: 'Full screen left.',
  refused: 'The browser did not show the figure full screen.',
};
