// The site's web app manifest, which lets a browser install the program's
// page as an app: its name is the program's window title (figure/settings.h),
// its short name the project's (project.json), its words the page's own
// description (web/page.html), its colours the pages' background
// (web/site.css, through web/shell.mjs), so that the window an installed
// copy opens in, and its splash, match the page; its icons are the PNG files
// given, each with the size its header gives, maskable those so named
// (scripts/icon draws them).
//   node web/manifest.mjs OUT.webmanifest ICON.png...
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { pageBackground, sourceDir } from './shell.mjs';
import { pages } from './words.mjs';

function found(file, pattern, what) {
  const match = fs.readFileSync(path.join(sourceDir, file), 'utf8').match(pattern);
  if (!match) throw new Error(`manifest.mjs: no ${what} in ${file}`);
  return match[1];
}

// A PNG file's width and height, from its header chunk, which comes first.
function pngSize(file) {
  const bytes = fs.readFileSync(file);
  if (bytes.toString('latin1', 1, 4) !== 'PNG' || bytes.toString('latin1', 12, 16) !== 'IHDR') {
    throw new Error(`manifest.mjs: ${file} is not a PNG file`);
  }
  return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
}

export function manifest(icons) {
  const background = pageBackground();
  return {
    name: found('figure/settings.h', /windowTitle\[\] = "([^"]+)";/, 'windowTitle'),
    short_name: JSON.parse(fs.readFileSync(path.join(sourceDir, 'project.json'), 'utf8')).displayName,
    description: found('web/page.html', /<meta name="description" content="([^"]+)">/, 'description'),
    id: pages.program.href,
    start_url: pages.program.href,
    scope: './',
    display: 'standalone',
    background_color: background,
    theme_color: background,
    icons: icons.map((icon) => ({
      src: path.basename(icon), sizes: pngSize(icon), type: 'image/png',
      purpose: path.basename(icon).startsWith('maskable') ? 'maskable' : 'any',
    })),
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [out, ...icons] = process.argv.slice(2);
  fs.writeFileSync(out, JSON.stringify(manifest(icons), null, 2) + '\n');
}
