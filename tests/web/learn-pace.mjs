// The learner's page's pace in each browser of the tests, reported and not
// judged: frames a second in its worker over 5 s while its table updates,
// counted as the frames reach the page, how long a 0 ms timer on its main
// thread waits meanwhile (median), and what it transfers, against the
// program's page, as served and gzipped.
//
//   private_display node tests/web/learn-pace.mjs   (private_display: built with the tests)
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import zlib from 'node:zlib';
import { launchBrowser, privateFolder, serveSite, setups, timerDelay } from './support.mjs';
import { siteDir } from './site.mjs';

const window = 5000;
const folder = privateFolder();
const site = await serveSite(0);
const rows = [];
const loaded = {};
const framesCounted = (page) => page.evaluate(() => window.quorvaneLearnFrames);
// Counts the frames the learner's worker hands the page.
function countFrames() {
  const Original = window.Worker;
  window.quorvaneLearnFrames = 0;
  window.Worker = function(url) {
    const worker = new Original(url);
    worker.addEventListener('message', (event) => {
      if (event.data.type === 'frame') window.quorvaneLearnFrames++;
    });
    return worker;
  };
}
try {
  for (const setup of setups) {
    const browser = await launchBrowser(setup, { folder: folder.folder });
    try {
      for (const name of ['learn.html', 'index.html']) {
        const page = await browser.browser.newPage();
        const files = new Set();
        page.on('response', (response) => files.add(path.basename(new URL(response.url()).pathname) || 'index.html'));
        if (name === 'learn.html') await page.evaluateOnNewDocument(countFrames);
        await page.goto(site.url + name);
        if (name === 'index.html') {
          await page.waitForFunction(() => !document.getElementById('step').disabled, { timeout: 30000 });
          await sleep(1000);
          loaded[name] = [...files];
          await page.close();
          continue;
        }
        await page.waitForFunction(() => document.getElementById('frame-words').textContent !== '',
                                   { timeout: 30000 });
        await sleep(1000);
        const delay = await timerDelay(page);
        const first = await framesCounted(page);
        await sleep(window);
        const last = await framesCounted(page);
        rows.push([setup.name, ((last - first) / (window / 1000)).toFixed(1), delay.toFixed(1)]);
        loaded[name] = [...files];
        await page.close();
      }
    } finally {
      await browser.close();
    }
  }
} finally {
  await site.close();
  folder.remove();
}

console.log('| browser | learner\'s page: frames a second | main thread\'s 0 ms timer, median (ms) |');
console.log('|---|---|---|');
for (const row of rows) console.log(`| ${row.join(' | ')} |`);
for (const [name, files] of Object.entries(loaded)) {
  let bytes = 0;
  let gzipped = 0;
  for (const file of files) {
    const data = fs.readFileSync(path.join(siteDir, file));
    bytes += data.length;
    gzipped += zlib.gzipSync(data, { level: 9 }).length;
  }
  console.log(`${name} loads ${files.sort().join(', ')}: ${(bytes / 1024).toFixed(0)} KiB, ` +
              `${(gzipped / 1024).toFixed(0)} KiB gzipped.`);
}
