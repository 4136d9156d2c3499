// The pace of how-it-works' live figures in each browser, reported and not
// judged, as tests/web/pace.mjs reports the program's page's
// (tests/web/pace-loop.mjs): each figure brought on screen in turn, its
// frames a second and the intervals over 5 s, counted in its worker, how
// long a 0 ms timer on the page's main thread waits meanwhile (median), and
// how many figures ran meanwhile (those on screen alone should).
//
//   private_display node tests/web/article-pace.mjs [WORDS]   (private_display: built with the tests)
//
// With WORDS, only the browsers whose names have them.
import { setTimeout as sleep } from 'node:timers/promises';
import { eachBrowser, window } from './pace-loop.mjs';
import { median, percentile } from './statistics.mjs';
import { showLiveFigure, timerDelay, waitFor } from './support.mjs';

const kinds = ['view-box', 'samples', 'ball', 'pace', 'closing'];

async function figurePace(page, kind) {
  await showLiveFigure(page, kind);
  await waitFor(page, `#live-${kind} running`, (kind) => {
    const data = document.getElementById(`live-${kind}`).dataset;
    return data.running === 'true' && Number(data.frames) > 10;
  }, { arg: kind, timeout: 30000, seen: (kind) => ({ ...document.getElementById(`live-${kind}`).dataset }) });
  const now = () => page.evaluate(() => performance.now());
  const from = await now();
  const delay = await timerDelay(page);
  await sleep(Math.max(0, window - (await now() - from)));
  const to = await now();
  const { times, running } = await page.evaluate((from, to) => ({
    times: window.quorvaneFrames.filter((t) => t >= from && t < to),
    running: [...document.querySelectorAll('figure.live')].filter((f) => f.dataset.running === 'true').length,
  }), from, to);
  const intervals = times.slice(1).map((t, i) => t - times[i]);
  return { kind, framesASecond: times.length / ((to - from) / 1000), median: median(intervals),
           p99: percentile(intervals, 99), delay, running };
}

const rows = await eachBrowser('how-it-works.html', async (page) => {
  const figures = [];
  for (const kind of kinds) figures.push(await figurePace(page, kind));
  return { figures };
}, { firstFrame: false });

console.log('| browser | how-it-works\' live figure | frames a second | interval median (ms) | interval p99 (ms) | ' +
            'main thread\'s 0 ms timer, median (ms) | figures running |');
console.log('|---|---|---|---|---|---|---|');
for (const { name, figures } of rows) {
  for (const { kind, framesASecond, median: middle, p99, delay, running } of figures) {
    console.log(`| ${name} | ${kind} | ${framesASecond.toFixed(1)} | ${middle.toFixed(1)} | ${p99.toFixed(1)} | ` +
                `${delay.toFixed(1)} | ${running} |`);
  }
}
