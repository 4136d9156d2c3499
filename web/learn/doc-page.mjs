// how-it-works as a page of the site, beside learn.html, from the document
// itself: Markdown to HTML by cmark-gfm, links to the learner's page made
// links within the site, links to the other documents, which the site has
// not, left as their words. The pictures it shows must be in the site. It
// has the pages' shell (web/shell.mjs) and their words for the other pages.
//   node web/learn/doc-page.mjs DOC.md OUT.html
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { filled, inShell } from '../shell.mjs';

const [doc, out] = process.argv.slice(2);
let body = execFileSync('cmark-gfm', ['--unsafe', '-e', 'table', '-e', 'autolink', doc],
                        { encoding: 'utf8' });
body = body.replace(/href="\.\.\/web\/learn\/learn\.html/g, 'href="learn.html')
  .replace(/<a href="(?!#|learn\.html|https?:)[^"]*">(.*?)<\/a>/g, '$1');
// Headings get the anchors the document's own links use.
body = body.replace(/<h([1-6])>(.*?)<\/h\1>/g, (whole, level, text) => {
  const id = text.replace(/<[^>]*>/g, '').toLowerCase().replace(/[^a-z0-9 _-]/g, '').replace(/ /g, '-');
  return `<h${level} id="${id}">${text}</h${level}>`;
});
// The pictures are fetched as a reader comes to them, not all before the
// first words show.
body = body.replace(/<img /g, '<img loading="lazy" ');
// A listing wider than the column scrolls, and so takes the keyboard's focus
// to be scrolled by it.
body = body.replace(/<pre>/g, '<pre tabindex="0">');
// The live figures: where the document marks a state of the figure,
// `<!-- live KIND name=value ... -->`, the figure as the learner's page runs
// it (web/learn/article.js), with the controls that paragraph is about. A
// figure shows only once article.js has drawn a frame in it; until then,
// and where it cannot run, the document's own pictures are all there is.
const liveKinds = {
  'view-box': { controls: ['frame', 'sample'], words: 'one sample followed from units to pixels' },
  samples: { controls: ['pause', 'frame'], words: 'a frame\'s samples, by repeated addition and by multiplication' },
  ball: { controls: ['pause', 'frame'], words: 'the ball and the newest sample' },
  pace: { controls: ['pause'], words: 'the pace, frame by frame' },
  closing: { controls: ['freqX', 'freqY'], words: 'the period, and whether the trace closes' },
};
const controlMarkup = {
  pause: () => '<button type="button" data-control="pause" aria-pressed="false" disabled>Pause</button>',
  frame: (id) => `<label for="${id}-frame">Frame</label><input id="${id}-frame" data-control="frame" type="number" step="1" inputmode="numeric">`,
  sample: (id) => `<label for="${id}-sample">Sample</label><input id="${id}-sample" data-control="sample" type="number" step="1" inputmode="numeric">`,
  freqX: (id) => `<label for="${id}-freqX"><code>freqX</code></label><input id="${id}-freqX" data-control="freqX" type="number" step="any" inputmode="decimal">`,
  freqY: (id) => `<label for="${id}-freqY"><code>freqY</code></label><input id="${id}-freqY" data-control="freqY" type="number" step="any" inputmode="decimal">`,
};
let lives = 0;
// The figures' code is fetched once the page has loaded, so that none of it
// stands between a reader and the words.
const liveScript = `<script type="module">
addEventListener('load', () => import('./article.js'));
</script>`;
body = body.replace(/<!-- live ([\w-]+)((?: \w+=[\w.]+)*) -->/g, (whole, kind, state) => {
  const live = liveKinds[kind];
  if (!live) {
    console.error(`doc-page.mjs: ${doc} marks a live figure of no kind known, ${kind}`);
    process.exit(1);
  }
  const id = `live-${kind}`;
  const data = [...state.matchAll(/ (\w+)=([\w.]+)/g)].map(([, name, value]) => ` data-${name.toLowerCase()}="${value}"`).join('');
  lives++;
  return filled(`<figure class="live" id="${id}" data-live="${kind}"${data} aria-labelledby="${id}-words">
<div class="live-picture"><canvas width="{{windowWidth}}" height="{{windowHeight}}" role="img" aria-label="The figure, live: ${live.words}"></canvas><svg class="live-marks" viewBox="0 0 {{windowWidth}} {{windowHeight}}" aria-hidden="true"></svg></div>
<div class="controls">${live.controls.map((name) => controlMarkup[name](id)).join('')}</div>
<figcaption id="${id}-words">Live, the program's own figure code: ${live.words}. <output class="live-numbers"></output></figcaption>
</figure>`);
});
const missing = [...body.matchAll(/<img [^>]*?src="([^"]+)"/g)].map(([, src]) => src)
  .filter((src) => !fs.existsSync(path.join(path.dirname(out), src)));
if (missing.length) {
  console.error(`doc-page.mjs: ${doc} shows ${missing.join(', ')}, which the site has not`);
  process.exit(1);
}
const title = body.match(/<h1[^>]*>(.*?)<\/h1>/)?.[1] ?? 'How it works';
// The shell fills in what is written {{...}}; the document's own text is
// kept as it is.
const shell = inShell(`<!doctype html>
<html lang="en">
<head>
<!-- shell -->
<title>Quorvane: ${title.toLowerCase().replace(/[{}]/g, '')}</title>
<meta name="description" content="How Quorvane works, for someone learning graphics: its code, the view box and its units, one frame, the ball, the pacing and the keys.">
<style>
  body { background: #fff; }
  main { max-width: 760px; }
  pre { overflow-x: auto; background: #f4f4f4; padding: 8px; font: 14px/1.4 monospace; }
  img { max-width: 100%; height: auto; }
  table { border-collapse: collapse; display: block; overflow-x: auto; }
  th, td { border: 1px solid #ccc; padding: 4px 6px; }
  summary { cursor: pointer; min-height: 44px; line-height: 44px; }
  .live { display: none; margin: 12px 0; padding: 8px; background: #f4f4f4; }
  .live.shown { display: block; }
  .live-picture { position: relative; max-width: {{windowWidth}}px; }
  .live-marks { position: absolute; left: 0; top: 0; width: 100%; height: 100%; pointer-events: none; }
  .live .controls { align-items: center; }
  .live input { font: inherit; min-height: 44px; box-sizing: border-box; width: 7em; padding: 4px 8px; }
  .live figcaption { margin-top: 8px; }
  .live output { display: block; font-family: monospace; white-space: pre-line; min-height: 4.5em; }
</style>
</head>
<body>
<main>
<p>{{link.program}} · {{link.learner}}</p>
<!-- body --></main>
<!-- live script -->
</body>
</html>
`);
fs.writeFileSync(out, shell.replace('<!-- live script -->', lives ? liveScript : '')
  .replace('<!-- body -->', () => body));
