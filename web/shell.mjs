// The shell of the site's pages, the program's (web/page.html), the
// learner's (web/learn/learn.html) and how-it-works (web/learn/doc-page.mjs):
// the head they share, with the styles they share (web/site.css), and the
// window's size, which the pages lay out by, as the program has it
// (shell/main.h). A page's source has `<!-- shell -->` where the shared
// head goes, `{{windowWidth}}`, `{{windowHeight}}`, `{{mainWidth}}` (the
// window's width with the page's margins) or `{{columnsWidth}}` (two of
// them side by side) where the size goes, and
// `{{link.PAGE}}` for a link to another page, in the words of web/words.mjs.
//   node web/shell.mjs PAGE.html OUT.html
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { pages } from './words.mjs';

export const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// The window's size, from the program's constants.
function windowSize() {
  const header = fs.readFileSync(path.join(sourceDir, 'shell/main.h'), 'utf8');
  const size = {};
  for (const name of ['windowWidth', 'windowHeight']) {
    const found = header.match(new RegExp(`constexpr int ${name} = (\\d+);`));
    if (!found) throw new Error(`shell.mjs: no ${name} in shell/main.h`);
    size[name] = Number(found[1]);
  }
  // The main column's padding, 16 px a side (web/site.css); and for the
  // learner's page, two columns as wide as the window side by side, with
  // the 16 px between them, the padding, and 12 px for a scroll bar.
  return { ...size, mainWidth: size.windowWidth + 32, columnsWidth: 2 * size.windowWidth + 60 };
}

// Text with the window's size and the links filled in.
export function filled(text) {
  const size = windowSize();
  return text.replace(/\{\{(link\.)?(\w+)\}\}/g, (whole, link, name) => {
    if (link) {
      if (!(name in pages)) throw new Error(`shell.mjs: no page named ${name}`);
      return `<a href="${pages[name].href}">${pages[name].name}</a>`;
    }
    if (!(name in size)) throw new Error(`shell.mjs: no size named ${name}`);
    return String(size[name]);
  });
}

// The pages' background, as web/site.css gives the body's.
export function pageBackground() {
  const styles = fs.readFileSync(path.join(sourceDir, 'web/site.css'), 'utf8');
  const found = styles.match(/^\s*body \{[^}]*\bbackground: (#[0-9a-f]+);/m);
  if (!found) throw new Error('shell.mjs: no background of the body in web/site.css');
  return found[1];
}

// The head every page has, before its own title and styles: besides the
// icon and styles, the site's manifest (web/manifest.mjs), the colour its
// browser's bar takes, and the start of the service worker that keeps the
// site for use offline (web/offline.js).
export function sharedHead() {
  const styles = fs.readFileSync(path.join(sourceDir, 'web/site.css'), 'utf8');
  return `<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="theme-color" content="${pageBackground()}">
<link rel="icon" href="icon.svg" type="image/svg+xml">
<link rel="manifest" href="manifest.webmanifest">
<script type="module" src="offline.js"></script>
<style>
${filled(styles).trimEnd()}
</style>`;
}

// A page's source in its shell.
export function inShell(source) {
  if (!source.includes('<!-- shell -->')) throw new Error('shell.mjs: the page has no <!-- shell -->');
  return filled(source.replace('<!-- shell -->', () => sharedHead()));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [page, out] = process.argv.slice(2);
  fs.writeFileSync(out, inShell(fs.readFileSync(page, 'utf8')));
}
