// The page's pace in each browser, reported and not judged: frames a second
// and the frame interval's median and 99th percentile over 5 s, counted in
// the program's worker, how long a 0 ms timer on the page's main thread
// waits meanwhile (median), the time from navigation to the first frame, and
// the download's size. Besides the tests' setups: Chromium with its default
// renderer, and Firefox with its refresh rate set to 60, 120 and 144 Hz.
//
//   private_display node tests/web/pace.mjs   (private_display: built with the tests)
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import zlib from 'node:zlib';
import {
  countingFrames, launchBrowser, openPage, privateFolder, serveSite, setups, timerDelay,
} from './support.mjs';
import { siteDir } from './site.mjs';

const window = 5000;
const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

const firefox = setups.find((setup) => setup.launch.browser === 'firefox');
const measured = [
  ...setups.map((setup) => ({ setup })),
  { setup: { ...setups[0], name: 'Chromium, default renderer',
             launch: { ...setups[0].launch, args: [] } } },
  ...[60, 120, 144].map((rate) => ({ setup: { ...firefox, name: `Firefox on llvmpipe at ${rate} Hz` },
                                     prefs: { 'layout.frame_rate': rate } })),
];

const folder = privateFolder();
const site = await serveSite(0, { before: countingFrames });
const rows = [];
try {
  for (const { setup, prefs } of measured) {
    const browser = await launchBrowser(setup, { folder: folder.folder, prefs });
    try {
      const { page } = await openPage(browser.browser, site.url);
      // The timer is measured in the window's first second or two, and the
      // window ends before the frames are read.
      await sleep(1000);
      const delay = await timerDelay(page);
      await sleep(window);
      const times = await page.evaluate(() => window.quorvaneFrames);
      const start = times[0] + 1000;
      const inWindow = times.filter((t) => t >= start && t < start + window);
      const intervals = inWindow.slice(1).map((t, i) => t - inWindow[i]).sort((a, b) => a - b);
      rows.push([setup.name, (inWindow.length / (window / 1000)).toFixed(1),
                 quantile(intervals, 0.5).toFixed(1), quantile(intervals, 0.99).toFixed(1),
                 delay.toFixed(1), times[0].toFixed(0)]);
      await page.close();
    } finally {
      await browser.close();
    }
  }
} finally {
  await site.close();
  folder.remove();
}

console.log('| browser | frames a second | interval median (ms) | interval p99 (ms) | ' +
            'main thread\'s 0 ms timer, median (ms) | navigation to first frame (ms) |');
console.log('|---|---|---|---|---|---|');
for (const row of rows) console.log(`| ${row.join(' | ')} |`);
let bytes = 0;
let gzipped = 0;
for (const name of fs.readdirSync(siteDir)) {
  const data = fs.readFileSync(path.join(siteDir, name));
  bytes += data.length;
  gzipped += zlib.gzipSync(data, { level: 9 }).length;
}
console.log(`\nThe site: ${(bytes / 1024).toFixed(0)} KiB, ${(gzipped / 1024).toFixed(0)} KiB gzipped.`);
