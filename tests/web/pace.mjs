// The program's page's pace in each browser, reported and not judged:
// frames a second and the frame interval's median and 99th percentile over
// 5 s, counted in the program's worker, how long a 0 ms timer on the page's
// main thread waits meanwhile (median), the time from navigation to the
// first frame, the step of the page's clock, and the site's size; then the
// CPU time the browser's processes and their threads took over 5 s while it
// animates and 5 s while it is paused (tests/web/pace-loop.mjs). Besides the
// tests' setups: Chromium with its default renderer, Firefox with its
// refresh rate set to 60, 120 and 144 Hz, and those two default ones on the
// site served cross-origin isolated.
//
//   private_display node tests/web/pace.mjs [WORDS]   (private_display: built with the tests)
//
// With WORDS, only the browsers whose names have them.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { costOf, costTable, eachBrowser, paceOf, paceTable } from './pace-loop.mjs';
import { siteDir } from './site.mjs';

const rows = await eachBrowser('', async (page, pid) => ({ pace: await paceOf(page),
                                                          cost: await costOf(page, pid) }));
console.log(paceTable(rows, 'the program\'s page'));
console.log();
console.log(costTable(rows, 'the program\'s page'));

let bytes = 0;
let gzipped = 0;
for (const name of fs.readdirSync(siteDir)) {
  const data = fs.readFileSync(path.join(siteDir, name));
  bytes += data.length;
  gzipped += zlib.gzipSync(data, { level: 9 }).length;
}
console.log(`\nThe site: ${(bytes / 1024).toFixed(0)} KiB, ${(gzipped / 1024).toFixed(0)} KiB gzipped.`);
