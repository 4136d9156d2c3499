// The page around the program: it starts the program in a worker
// (web/worker.js), shows each frame the worker hands it, passes on the keys
// typed on the canvas, the buttons and the pointer, and says in words what
// happened.
(function() {
  'use strict';
  var canvas = document.getElementById('canvas');
  var statusLine = document.getElementById('status');
  var buttons = { step: document.getElementById('step'), pause: document.getElementById('pause'),
                  quit: document.getElementById('quit') };
  // What each button does is what its key does.
  var keys = quorvaneKeys;
  var named = function(name) { return keys.name(keys[name]); };
  canvas.setAttribute('aria-label', 'The animated figure; ' + named('step') + ' steps one frame, ' +
                      named('pause') + ' pauses and resumes, ' + named('quit') + ' quits');
  document.querySelectorAll('kbd[data-key]').forEach(function(kbd) {
    kbd.textContent = named(kbd.dataset.key);
  });
  var reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  // Input goes to the program only while it runs: from its first frame on,
  // until it ends.
  var running = false;

  function say(words) {
    // The same words again are still news to a screen reader.
    if (statusLine.textContent === words) statusLine.textContent = '';
    window.setTimeout(function() { statusLine.textContent = words; }, 0);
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
    stop('This browser cannot show the figure: it lacks a way to draw outside the page ' +
         '(OffscreenCanvas). A recent Firefox, Chromium or Safari can.');
    return;
  }
  statusLine.textContent = 'Loading the figure…';
  worker = new Worker('index.js');
  worker.postMessage({ type: 'start', paused: reducedMotion });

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
    if (key === keys.step) say('One step.');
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
    },
    ready: function(data) {
      running = true;
      Object.keys(buttons).forEach(function(name) { buttons[name].disabled = false; });
      showPause(data.paused);
      // It starts paused only when asked to for less motion.
      say(data.paused ? 'Paused, as this device asks for less motion. Press Pause or a to ' +
                        'start it; Step or space draws one frame.' : 'Running.');
      canvas.focus();
    },
    paused: function(data) {
      showPause(data.paused);
      say(data.paused ? 'Paused.' : 'Running.');
    },
    ended: function(data) {
      stop('Quorvane ended with status ' + data.status + '.');
    },
    noWebGL: function() {
      stop('This browser cannot show the figure: WebGL, which it is drawn with, is turned off ' +
           'or not available here.');
    },
    contextLost: function() {
      stop('The browser took the figure\'s drawing away (WebGL context lost). Reload the page ' +
           'to start again.');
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
    stop(running ? 'The figure stopped on an error. Reload the page to start again.' :
      'The figure could not be loaded. Check the connection and reload the page.');
  }

  // A character typed reaches the program as typed, so Caps Lock's "A" is
  // not "a". Named keys such as Tab, and shortcuts, are the browser's.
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
