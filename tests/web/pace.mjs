// The page's pace in each browser, reported and not judged: frames a second
// and the frame interval's median and 99th percentile over 5 s, counted in
// the program's worker, how long a 0 ms timer on the page's main thread
// waits meanwhile (median), the time from navigation to the first frame, and
// the download's size; then the CPU time the browser's processes took over
// 5 s while it animates and 5 s while it is paused, from the system's
// accounts of them (/proc). Besides the tests' setups: Chromium with its
// default renderer, and Firefox with its refresh rate set to 60, 120 and 144 Hz.
//
//   private_display node tests/web/pace.mjs [WORDS]   (private_display: built with the tests)
//
// With WORDS, only the browsers whose names have them.
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import zlib from 'node:zlib';
import {
  countingFrames, launchBrowser, openPage, privateFolder, serveSite, settledFrames, setup as setupNamed,
  setups, timerDelay,
} from './support.mjs';
import { expected } from './expected.mjs';
import { siteDir } from './site.mjs';

const window = 5000;
// The unit of /proc's CPU times, the same on every Linux.
const ticksPerSecond = 100;
const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

const chromium = setupNamed('Chromium on SwiftShader');
const firefox = setupNamed('Firefox on llvmpipe');

// The browser's processes, by what they do: Chromium's renderer (the page
// and its worker) and GPU process by their --type; Firefox's content
// processes ("tab") apart from its parent, which composites the page; the
// rest as "other". Each with its CPU time so far, in clock ticks.
function processesOf(rootPid) {
  const all = fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map((pid) => {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      // Chromium's processes rewrite their command line as one string.
      const args = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
      return { pid: Number(pid), parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]),
               args };
    } catch {
      return null; // Gone meanwhile.
    }
  }).filter(Boolean);
  const ours = new Set([rootPid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const entry of all) {
      if (!ours.has(entry.pid) && ours.has(entry.parent)) {
        ours.add(entry.pid);
        grew = true;
      }
    }
  }
  const kind = ({ pid, args }) => {
    const type = args.find((arg) => arg.startsWith('--type='))?.slice(7);
    if (type === 'renderer') return 'renderer';
    if (type === 'gpu-process') return 'gpu';
    if (args.includes('-contentproc')) return args.includes('tab') ? 'content' : 'other';
    return pid === rootPid ? 'parent' : 'other';
  };
  return all.filter(({ pid }) => ours.has(pid)).map((entry) => ({ ...entry, kind: kind(entry) }));
}

// The cores each kind of process kept busy, on average, while `during` ran.
async function coresWhile(rootPid, during) {
  const before = new Map(processesOf(rootPid).map(({ pid, ticks }) => [pid, ticks]));
  const start = performance.now();
  await during();
  const seconds = (performance.now() - start) / 1000;
  const cores = {};
  for (const { pid, ticks, kind } of processesOf(rootPid)) {
    cores[kind] = (cores[kind] ?? 0) + (ticks - (before.get(pid) ?? 0)) / ticksPerSecond / seconds;
  }
  return cores;
}
const choices = [
  ...setups.map((setup) => ({ setup })),
  { setup: { ...chromium, name: 'Chromium, default renderer', launch: { ...chromium.launch, args: [] } } },
  ...[60, 120, 144].map((rate) => ({ setup: { ...firefox, name: `Firefox on llvmpipe at ${rate} Hz` },
                                     prefs: { 'layout.frame_rate': rate } })),
];
const measured = choices.filter(({ setup }) => setup.name.includes(process.argv[2] ?? ''));

const folder = privateFolder();
const site = await serveSite(0, { before: countingFrames });
const rows = [];
const costs = [];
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

      // Then the CPU, animating and paused.
      const pid = browser.browser.process().pid;
      const now = () => page.evaluate(() => performance.now());
      const from = await now();
      const animating = await coresWhile(pid, () => sleep(window));
      const to = await now();
      const frames = await page.evaluate((from, to) => window.quorvaneFrames
        .filter((t) => t >= from && t < to).length, from, to);
      await page.keyboard.press(expected.pauseKey);
      await settledFrames(page);
      const paused = await coresWhile(pid, () => sleep(window));
      costs.push({ name: setup.name, framesASecond: frames / ((to - from) / 1000), animating, paused });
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

// Chromium's page and worker run in its renderer, Firefox's in a content
// process; Chromium's drawing is in its GPU process, Firefox's compositing in
// its parent.
const cores = (figures, kind) => (figures[kind] ?? 0).toFixed(3);
console.log('\n| browser | frames a second | page\'s process, animating (cores) | GPU process or ' +
            'parent, animating | the others, animating | page\'s process, paused | GPU process or ' +
            'parent, paused |');
console.log('|---|---|---|---|---|---|---|');
for (const { name, framesASecond, animating, paused } of costs) {
  const [page, drawing] = 'renderer' in animating ? ['renderer', 'gpu'] : ['content', 'parent'];
  const others = Object.entries(animating).filter(([kind]) => kind !== page && kind !== drawing)
    .reduce((sum, [, value]) => sum + value, 0);
  console.log(`| ${name} | ${framesASecond.toFixed(1)} | ${cores(animating, page)} | ` +
              `${cores(animating, drawing)} | ${others.toFixed(3)} | ${cores(paused, page)} | ` +
              `${cores(paused, drawing)} |`);
}

let bytes = 0;
let gzipped = 0;
for (const name of fs.readdirSync(siteDir)) {
  const data = fs.readFileSync(path.join(siteDir, name));
  bytes += data.length;
  gzipped += zlib.gzipSync(data, { level: 9 }).length;
}
console.log(`\nThe site: ${(bytes / 1024).toFixed(0)} KiB, ${(gzipped / 1024).toFixed(0)} KiB gzipped.`);
