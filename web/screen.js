// How both pages show the frames their workers hand them, each an
// ImageBitmap: quorvaneScreen(canvas) gives the function that shows one on
// the canvas, or null where the browser has no way to.
//
// A `bitmaprenderer` canvas takes the frame as it is; but Firefox paints the
// page anew for each one, with a texture made for it, where a 2D canvas's
// drawImage only updates the canvas, which spares its page's thread most of
// the frame's work and its parent some. Chromium, whose 2D canvas may be
// drawn in software, took more for it, in its GPU process above all; there
// and elsewhere the frames go to the `bitmaprenderer` canvas. No feature
// tells the two apart, so the browser's name does. A canvas keeps the first
// kind of context asked of it, so only the one used is asked for; the 2D
// canvas is opaque, black until drawn on, so it is made with the first frame.
export function quorvaneScreen(canvas) {
  if (/\bFirefox\//.test(navigator.userAgent)) {
    var drawing = null;
    return function(frame) {
      if (!drawing) drawing = canvas.getContext('2d', { alpha: false });
      drawing.drawImage(frame, 0, 0);
      frame.close();
    };
  }
  var screen = canvas.getContext('bitmaprenderer');
  if (!screen) return null;
  return function(frame) {
    screen.transferFromImageBitmap(frame);
  };
}
