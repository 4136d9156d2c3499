// The learner's page's pace in each browser, reported and not judged, as
// tests/web/pace.mjs reports the program's page's (tests/web/pace-loop.mjs):
// frames a second in its worker over 5 s while its table updates, the
// intervals, how long a 0 ms timer on its main thread waits meanwhile
// (median), and the CPU the browser's processes took animating and paused;
// then what each page transfers, as served and gzipped.
//
//   private_display node tests/web/learn-pace.mjs [WORDS]   (private_display: built with the tests)
//
// With WORDS, only the browsers whose names have them.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { costOf, costTable, eachBrowser, paceOf, paceTable } from './pace-loop.mjs';
import { within } from './support.mjs';
import { siteDir } from './site.mjs';

// The files a page loaded from the site, by name (not the blob the timer
// delay's worker is made from).
const loaded = {};
let files = new Set();
const record = (page) => page.on('response', (response) => {
  const url = new URL(response.url());
  if (url.protocol === 'http:') files.add(path.basename(url.pathname) || 'index.html');
});

const rows = await eachBrowser('learn.html', async (page, pid) => {
  const figures = { pace: await paceOf(page), cost: await costOf(page, pid) };
  if (!loaded['learn.html']) {
    loaded['learn.html'] = [...files];
    files = new Set();
    const program = await page.browser().newPage();
    record(program);
    await program.goto(new URL('index.html', page.url()).href);
    await within(30000, 'the program\'s page\'s buttons to work', program.waitForFunction(
      () => !document.getElementById('step').disabled, { timeout: 0 }));
    loaded['index.html'] = [...files];
    await program.close();
  }
  files = new Set();
  return figures;
}, { before: record });

console.log(paceTable(rows, 'the learner\'s page'));
console.log();
console.log(costTable(rows, 'the learner\'s page'));
console.log();
for (const [name, names] of Object.entries(loaded)) {
  let bytes = 0;
  let gzipped = 0;
  for (const file of names) {
    const data = fs.readFileSync(path.join(siteDir, file));
    bytes += data.length;
    gzipped += zlib.gzipSync(data, { level: 9 }).length;
  }
  console.log(`${name} loads ${names.sort().join(', ')}: ${(bytes / 1024).toFixed(0)} KiB, ` +
              `${(gzipped / 1024).toFixed(0)} KiB gzipped.`);
}
