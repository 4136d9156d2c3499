// The page around the program: it starts the program in a worker
// (web/worker.js), shows each frame the worker hands it, passes on the keys
// typed on the canvas, the buttons and the pointer, and says in words what
// happened. The program's keys come with its window, in the worker's first
// word.
import { keyName, keysWords, say as sayOn, status } from './words.js';
import { quorvaneScreen } from './screen.js';
import { quorvaneFullScreen } from './fullscreen.js';

(function() {
  var canvas = document.getElementById('canvas');
  var statusLine = document.getElementById('status');
  var buttons = { step: document.getElementById('step'), pause: document.getElementById('pause'),
                  quit: document.getElementById('quit') };
  // What each button does is what its key does: the program's keys, by
  // what each is for, once its window is made.
  var keys = null;
  function nameKeys() {
    canvas.setAttribute('aria-label', 'The animated figure; ' + keysWords(keys, ['step', 'pause', 'quit']));
    document.querySelectorAll('kbd[data-key]').forEach(function(kbd) {
      kbd.textContent = keyName(keys[kbd.dataset.key]);
    });
  }
  var reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  // Input goes to the program only while it runs: from its first frame on,
  // until it ends.
  var running = false;

  function say(words) {
    sayOn(statusLine, words);
  }

  // Ends the program's worker, if it still runs, and the page's input; the
  // last picture stays.
  var worker = null;
  function stop(words) {
    running = false;
    if (worker) worker.terminate();
    Object.keys(buttons).forEach(function(name) { buttons[name].disabled = true; });
    say(words);
  }

  var show = window.OffscreenCanvas && quorvaneScreen(canvas);
  if (!window.Worker || !show) {
    stop(status.noOffscreenCanvas);
    return;
  }
  statusLine.textContent = status.loading;
  worker = new Worker('index.js');
  worker.postMessage({ type: 'start', paused: reducedMotion });
  quorvaneFullScreen(document.getElementById('stage'), canvas, canvas, document.getElementById('full-screen'), say);

  // Where the pointer is, in the window's pixels, however large the canvas shows.
  function where(event) {
    var box = canvas.getBoundingClientRect();
    return { x: Math.floor((event.clientX - box.left) * canvas.width / box.width),
             y: Math.floor((event.clientY - box.top) * canvas.height / box.height) };
  }

  // Keys come with where the pointer was last, as on the desktop.
  var last = { x: 0, y: 0 };
  function send(key) {
    if (!running) return;
    worker.postMessage({ type: 'key', key: key.charCodeAt(0), x: last.x, y: last.y });
    if (key === keys.step) say(status.oneStep);
  }

  // Whether the program is paused is the program's to say (web/worker.js).
  function showPause(paused) {
    buttons.pause.setAttribute('aria-pressed', String(paused));
  }

  // How many inputs the program has taken, on the canvas (data-taken), for
  // whoever waits for one to take effect: by then the page shows every
  // frame drawn before it, and the pause button the program's state.
  var taken = 0;
  var onMessage = {
    frame: function(data) {
      show(data.frame);
    },
    taken: function() {
      canvas.dataset.taken = String(++taken);
    },
    window: function(data) {
      document.title = data.title;
      canvas.width = data.width;
      canvas.height = data.height;
      keys = data.keys;
      nameKeys();
    },
    ready: function(data) {
      running = true;
      Object.keys(buttons).forEach(function(name) { buttons[name].disabled = false; });
      showPause(data.paused);
      // It starts paused only when asked to for less motion.
      say(data.paused ? status.lessMotion('Pause', keys) : status.running);
      canvas.focus();
    },
    paused: function(data) {
      showPause(data.paused);
      say(data.paused ? 'Paused.' : status.running);
    },
    ended: function(data) {
      stop('Quorvane ended with status ' + data.status + '.');
    },
    noWebGL: function() {
      stop(status.noWebGL);
    },
    contextLost: function() {
      stop(status.contextLost);
    },
    failed: function() {
      fail();
    },
  };
  worker.onmessage = function(event) {
    onMessage[event.data.type](event.data);
  };
  worker.onerror = function(event) {
    event.preventDefault();
    fail();
  };
  function fail() {
    stop(running ? status.stopped : status.notLoaded);
  }

  // A character typed reaches the program as typed, so Caps Lock's capital
  // is not the program's small letter. Named keys such as Tab, and shortcuts, are the browser's.
  canvas.addEventListener('keydown', function(event) {
    var key = event.key;
    if (key.length !== 1 || event.ctrlKey || event.altKey || event.metaKey) return;
    if (key.charCodeAt(0) > 255) return;
    event.preventDefault();
    send(key);
  });
  Object.keys(buttons).forEach(function(name) {
    buttons[name].addEventListener('click', function() { send(keys[name]); });
  });

  // Pointer buttons and drags go to the program, which ignores them, as on
  // the desktop; a drag that leaves the canvas still ends, as a grab does.
  var dragging = 0;
  function pointer(event, up) {
    if (!running) return;
    last = where(event);
    worker.postMessage({ type: 'button', button: event.button, up: up, x: last.x, y: last.y });
  }
  canvas.addEventListener('mousedown', function(event) {
    canvas.focus();
    event.preventDefault();
    dragging |= 1 << event.button;
    pointer(event, false);
  });
  window.addEventListener('mousemove', function(event) {
    if (event.target === canvas) last = where(event);
    if (dragging && running) {
      last = where(event);
      worker.postMessage({ type: 'drag', x: last.x, y: last.y });
    }
  });
  window.addEventListener('mouseup', function(event) {
    if (!(dragging & (1 << event.button))) return;
    dragging &= ~(1 << event.button);
    pointer(event, true);
  });
})();
