// The page's pace in each browser, reported and not judged: frames a second
// and the frame interval's median and 99th percentile over 5 s, the time from
// navigation to the first frame, and the download's size.
//
//   node tests/web/pace.mjs
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import zlib from 'node:zlib';
import { launchBrowser, openPage, privateFolder, serveSite, setups, startXvfb } from './support.mjs';
import { siteDir } from './site.mjs';

const window = 5000;
const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

const folder = privateFolder();
const site = await serveSite();
const xvfb = await startXvfb();
const rows = [];
try {
  for (const setup of setups) {
    const browser = await launchBrowser(setup, { display: setup.needsDisplay ? xvfb.display : undefined,
                                                 folder: folder.folder });
    try {
      const { page } = await openPage(browser.browser, site.url);
      await sleep(1000 + window);
      const times = await page.evaluate(() => window.quorvaneFrames);
      const start = times[0] + 1000;
      const inWindow = times.filter((t) => t >= start && t < start + window);
      const intervals = inWindow.slice(1).map((t, i) => t - inWindow[i]).sort((a, b) => a - b);
      rows.push([setup.name, (inWindow.length / (window / 1000)).toFixed(1),
                 quantile(intervals, 0.5).toFixed(1), quantile(intervals, 0.99).toFixed(1),
                 times[0].toFixed(0)]);
      await page.close();
    } finally {
      await browser.close();
    }
  }
} finally {
  await site.close();
  await xvfb.stop();
  folder.remove();
}

console.log('| browser | frames a second | interval median (ms) | interval p99 (ms) | navigation to first frame (ms) |');
console.log('|---|---|---|---|---|');
for (const row of rows) console.log(`| ${row.join(' | ')} |`);
let bytes = 0;
let gzipped = 0;
for (const name of fs.readdirSync(siteDir)) {
  const data = fs.readFileSync(path.join(siteDir, name));
  bytes += data.length;
  gzipped += zlib.gzipSync(data, { level: 9 }).length;
}
console.log(`\nThe site: ${(bytes / 1024).toFixed(0)} KiB, ${(gzipped / 1024).toFixed(0)} KiB gzipped.`);
