// The program's keys as the pages know them: the buttons send them, the
// words on the pages name them, and the workers press them for the pages'
// controls and to start paused. It is loaded by the pages and built into
// the workers ahead of their own start (--pre-js).
/* exported quorvaneKeys */
var quorvaneKeys = {
  step: ' ',
  pause: 'a',
  quit: 'q',
  // A key as the pages' words name it.
  name: function(key) { return key === ' ' ? 'space' : key; },
};
