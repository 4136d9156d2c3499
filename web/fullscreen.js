// Full screen, for a class: both pages' button that shows their stage (the
// picture with the controls and status line the page's keys and buttons
// need) on the whole screen, and shows it as before on leaving.
//
// On the screen, each of the window's pixels is shown as k x k device
// pixels, k the largest whole number that fits, on whole device pixels so
// that none is smoothed; a screen smaller than the window shows the picture
// as large as fits, in its shape, smoothed as the page shows it narrower.
// The controls and status lie over the picture's foot, and fade once the
// pointer has been still a while, unless the focus is in them; a pointer
// moved or a tap brings them back.
//
// Where the browser has no full screen for an element (the Fullscreen API;
// Safari on an iPhone has it for videos alone), the button stays hidden.
import { fullScreen } from './words.js';

// How long the pointer is still before the controls fade, in ms.
var idleAfter = 2000;

// `stage` the element shown full screen; `picture` the element in it that is
// scaled, holding `canvas`, whose size is the window's; `button` the
// page's; `say` says words on the page's status line.
export function quorvaneFullScreen(stage, picture, canvas, button, say) {
  if (!document.fullscreenEnabled || !stage.requestFullscreen) return;
  button.textContent = fullScreen.enter;
  button.hidden = false;

  var idleTimer = null;
  var scrolled = { x: 0, y: 0 };
  function awake() {
    stage.classList.remove('idle');
    clearTimeout(idleTimer);
    idleTimer = setTimeout(function() { stage.classList.add('idle'); }, idleAfter);
  }

  // The picture's size and place on the screen; the scale it is shown at
  // on the stage (data-scale: k, or 'fit'), for whoever waits for it.
  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var across = stage.clientWidth;
    var down = stage.clientHeight;
    var scale = Math.floor(Math.min(across * ratio / canvas.width, down * ratio / canvas.height) + 1e-9);
    var width = scale * canvas.width / ratio;
    var height = scale * canvas.height / ratio;
    if (scale < 1) {
      var fits = Math.min(across / canvas.width, down / canvas.height);
      width = fits * canvas.width;
      height = fits * canvas.height;
    }
    picture.style.width = width + 'px';
    picture.style.height = height + 'px';
    picture.style.left = Math.round((across - width) / 2 * ratio) / ratio + 'px';
    picture.style.top = Math.round((down - height) / 2 * ratio) / ratio + 'px';
    stage.classList.toggle('whole', scale >= 1);
    stage.dataset.scale = scale >= 1 ? String(scale) : 'fit';
    return scale;
  }

  function shown() {
    return document.fullscreenElement === stage;
  }
  document.addEventListener('fullscreenchange', function() {
    var full = shown();
    button.textContent = full ? fullScreen.leave : fullScreen.enter;
    button.setAttribute('aria-pressed', String(full));
    if (full) {
      say(fullScreen.entered(fit()));
      // The keys go to the picture, as when the page opened.
      canvas.focus({ preventScroll: true });
      awake();
      return;
    }
    clearTimeout(idleTimer);
    stage.classList.remove('idle', 'whole');
    delete stage.dataset.scale;
    ['width', 'height', 'left', 'top'].forEach(function(name) { picture.style.removeProperty(name); });
    // Back where the page was scrolled to, which browsers do not all keep,
    // once it is laid out again; then said.
    requestAnimationFrame(function() {
      window.scrollTo(scrolled.x, scrolled.y);
      say(fullScreen.left);
    });
  });
  window.addEventListener('resize', function() {
    if (shown()) fit();
  });
  button.addEventListener('click', function() {
    if (shown()) {
      document.exitFullscreen();
      return;
    }
    scrolled = { x: window.scrollX, y: window.scrollY };
    stage.requestFullscreen().catch(function() { say(fullScreen.refused); });
  });
  // Esc leaves, where the browser passes the key on to the page.
  document.addEventListener('keydown', function(event) {
    if (event.key === 'Escape' && shown()) document.exitFullscreen();
  });
  // A browser may tell of a move when what lies under a still pointer
  // changes, as the controls fading does: only a move that moves counts.
  var pointerAt = '';
  stage.addEventListener('pointermove', function(event) {
    var at = event.clientX + ' ' + event.clientY;
    if (at === pointerAt) return;
    pointerAt = at;
    if (shown()) awake();
  });
  stage.addEventListener('pointerdown', function() { if (shown()) awake(); });
}
