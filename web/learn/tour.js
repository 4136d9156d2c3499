// The learner's page's saved tour: the frames of one whole period of the
// figure, rounded to whole frames (2000 at most), whether the trace goes
// round a closed loop in it or out along an arc and back; each 20 ms, in the
// four colours the figure is drawn in, so that the same state gives the
// same bytes. The encoder is loaded only when asked for.
import { $, page, say } from './state.js';
import { closing } from './numbers.js';
import { pause } from './controls.js';

var palette = [[255, 255, 255], [255, 0, 0], [0, 0, 0], [255, 255, 0]];
var tour = null;

export function saveTour() {
  if (!page.settled || tour) return;
  var shape = page.shape;
  var count = Math.min(2000, Math.round(closing(shape).s / shape.phaseStep));
  $('tour').disabled = true;
  $('tour-file').hidden = true;
  say('Saving a tour of ' + count + ' frames…');
  import('./gifenc.js').then(function(gifenc) {
    var paper = document.createElement('canvas');
    paper.width = page.windowSize.width;
    paper.height = page.windowSize.height;
    tour = { gifenc: gifenc, encoder: gifenc.GIFEncoder(), count: count, done: 0,
             paper: paper.getContext('2d', { willReadFrequently: true }), from: page.shownFrame };
    if (page.running) pause();
    page.worker.postMessage({ type: 'tour', count: count });
  }, function() {
    $('tour').disabled = false;
    say('The encoder could not be loaded. Check the connection and try again.');
  });
}

// A frame of the tour, as the worker draws it; after the last, the file.
export function addTourFrame(data) {
  var size = page.windowSize;
  var paper = tour.paper;
  paper.drawImage(data.picture, 0, 0);
  data.picture.close();
  var pixels = paper.getImageData(0, 0, size.width, size.height).data;
  var indexed = tour.gifenc.applyPalette(pixels, palette);
  tour.encoder.writeFrame(indexed, size.width, size.height,
                          { palette: palette, delay: page.program.frameDelay * 1000, repeat: 0 });
  if (++tour.done < tour.count) return;
  tour.encoder.finish();
  var bytes = tour.encoder.bytes();
  var link = $('tour-file');
  if (link.href) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/gif' }));
  link.textContent = 'Download the tour (' + tour.count + ' frames from frame ' + tour.from + ', ' +
    Math.ceil(bytes.length / 1024) + ' KiB)';
  link.hidden = false;
  // How many tours this page has saved, for whoever waits for the next.
  link.dataset.saved = String(Number(link.dataset.saved || 0) + 1);
  say('The tour is ready: ' + tour.count + ' frames, ' + Math.ceil(bytes.length / 1024) + ' KiB.');
  tour = null;
  $('tour').disabled = false;
}
