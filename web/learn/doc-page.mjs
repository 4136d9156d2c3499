// how-it-works as a page of the site, beside learn.html, from the document
// itself: Markdown to HTML by cmark-gfm, links to the learner's page made
// links within the site, links to the other documents, which the site has
// not, left as their words. The pictures it shows must be in the site. It
// has the pages' shell (web/shell.mjs) and their words for the other pages.
//   node web/learn/doc-page.mjs DOC.md OUT.html
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { inShell } from '../shell.mjs';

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
const missing = [...body.matchAll(/<img src="([^"]+)"/g)].map(([, src]) => src)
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
</style>
</head>
<body>
<main>
<p>{{link.program}} · {{link.learner}}</p>
<!-- body --></main>
</body>
</html>
`);
fs.writeFileSync(out, shell.replace('<!-- body -->', () => body));
