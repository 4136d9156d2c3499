// What the reports of both pages' pace share (tests/web/pace.mjs for the
// program's page, tests/web/learn-pace.mjs for the learner's): each browser
// started in turn on the site served with its frames counted, the page's
// pace over a window of time, how long a 0 ms timer on its main thread waits
// meanwhile, and the CPU time that the browser's processes and their threads
// took while it animates and while it is paused, from the system's accounts
// of them (/proc). It reports; it judges nothing.
import fs from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  countingFrames, launchBrowser, openPage, privateFolder, serveSite, setup as setupNamed,
  setups, timerDelay, waitFor, within,
} from './support.mjs';
import { median, percentile } from './statistics.mjs';

// How long each figure is taken over, in ms.
export const window = 5000;
// The unit of /proc's CPU times, the same on every Linux.
const ticksPerSecond = 100;

// The tests' setups, and besides them Chromium with its default renderer,
// Firefox with its refresh rate set to 60, 120 and 144 Hz, and those two
// default ones again on the site served cross-origin isolated.
const chromium = setupNamed('Chromium on SwiftShader');
const firefox = setupNamed('Firefox on llvmpipe');
const chromiumDefault = { ...chromium, name: 'Chromium, default renderer', launch: { ...chromium.launch, args: [] } };
const isolated = (setup) => ({ ...setup, name: `${setup.name}, cross-origin isolated` });
export const choices = [
  ...setups.map((setup) => ({ setup })),
  { setup: chromiumDefault },
  ...[60, 120, 144].map((rate) => ({ setup: { ...firefox, name: `Firefox on llvmpipe at ${rate} Hz` },
                                     prefs: { 'layout.frame_rate': rate } })),
  { setup: isolated(chromiumDefault), isolated: true },
  { setup: isolated(firefox), isolated: true },
];

function readStat(file) {
  const stat = fs.readFileSync(file, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return { parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) };
}

// The browser's processes, by what they do: Chromium's renderer (the page
// and its worker) and GPU process by their --type; Firefox's content
// processes ("tab") apart from its parent, which composites the page; the
// rest as "other". Each with its threads, by name, and their CPU time so
// far, in clock ticks.
function processesOf(rootPid) {
  const all = fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map((pid) => {
    try {
      const { parent } = readStat(`/proc/${pid}/stat`);
      // Chromium's processes rewrite their command line as one string.
      const args = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
      return { pid: Number(pid), parent, args };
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
  const threads = [];
  for (const entry of all.filter(({ pid }) => ours.has(pid))) {
    let tids = [];
    try {
      tids = fs.readdirSync(`/proc/${entry.pid}/task`);
    } catch {
      continue; // Gone meanwhile.
    }
    for (const tid of tids) {
      try {
        const name = fs.readFileSync(`/proc/${entry.pid}/task/${tid}/comm`, 'utf8').trim();
        const { ticks } = readStat(`/proc/${entry.pid}/task/${tid}/stat`);
        threads.push({ id: `${entry.pid}/${tid}`, kind: kind(entry), name, ticks });
      } catch {
        // Gone meanwhile.
      }
    }
  }
  return threads;
}

// The cores each kind of process kept busy, on average, while `during` ran,
// and each kind's threads by name (threads of one name summed).
async function coresWhile(rootPid, during) {
  const before = new Map(processesOf(rootPid).map(({ id, ticks }) => [id, ticks]));
  const start = performance.now();
  await during();
  const seconds = (performance.now() - start) / 1000;
  const cores = {};
  const threads = {};
  for (const { id, ticks, kind, name } of processesOf(rootPid)) {
    const used = (ticks - (before.get(id) ?? 0)) / ticksPerSecond / seconds;
    cores[kind] = (cores[kind] ?? 0) + used;
    threads[`${kind} ${name}`] = (threads[`${kind} ${name}`] ?? 0) + used;
  }
  return { cores, threads };
}

// Runs `measure` on the page at `address` of the site in each browser chosen
// (those whose names have the words given on the command line, or all), each
// started anew, `before` on the page before it is opened; returns what each
// gave, with the browser's name. The frames are counted in the worker of
// whichever page it is (countingFrames). A page with no figure at its top
// is not waited for to draw one (firstFrame false).
export async function eachBrowser(address, measure, { before, firstFrame = true } = {}) {
  const measured = choices.filter(({ setup }) => setup.name.includes(process.argv[2] ?? ''));
  const folder = privateFolder();
  const sites = [await serveSite(0, { before: countingFrames })];
  const results = [];
  try {
    sites.push(await serveSite(0, { before: countingFrames, isolated: true }));
    for (const { setup, prefs, isolated } of measured) {
      const browser = await launchBrowser(setup, { folder: folder.folder, prefs });
      try {
        const { page } = await openPage(browser.browser, sites[isolated ? 1 : 0].url + address,
                                        { before, firstFrame });
        results.push({ name: setup.name, ...await measure(page, browser.browser.process().pid) });
        await page.close();
      } finally {
        await browser.close();
      }
    }
  } finally {
    await Promise.all(sites.map((site) => site.close()));
    folder.remove();
  }
  return results;
}

// The pace of an animating page: the frames a second and the intervals
// between frames over a window, as the worker started them; how long a 0 ms
// timer on the page's main thread waits (in the window's first second or
// two); when the first frame came, from the navigation.
export async function paceOf(page) {
  await sleep(1000);
  const delay = await timerDelay(page);
  await sleep(window);
  const times = await page.evaluate(() => window.quorvaneFrames);
  const start = times[0] + 1000;
  const inWindow = times.filter((t) => t >= start && t < start + window);
  const intervals = inWindow.slice(1).map((t, i) => t - inWindow[i]);
  return { framesASecond: inWindow.length / (window / 1000), median: median(intervals),
           p99: percentile(intervals, 99), delay, firstFrame: times[0], clockStep: await clockStep(page) };
}

// The smallest step of performance.now() on the page, which its worker's
// clock shares, over 50 ms of reading it.
function clockStep(page) {
  return page.evaluate(() => {
    let last = performance.now();
    let step = Infinity;
    for (const end = last + 50; last < end;) {
      const now = performance.now();
      if (now > last) step = Math.min(step, now - last);
      last = now;
    }
    return step;
  });
}

// The CPU of the browser's processes over a window while the page animates,
// with the frames a second of the same window; then, once its Pause button
// is pressed and shows the program paused, over a window while it is paused.
export async function costOf(page, pid) {
  const now = () => page.evaluate(() => performance.now());
  const from = await now();
  const animating = await coresWhile(pid, () => sleep(window));
  const to = await now();
  const frames = await page.evaluate((from, to) => window.quorvaneFrames
    .filter((t) => t >= from && t < to).length, from, to);
  await within(5000, 'the page to take a click on its Pause button', page.click('#pause'));
  // Both pages press the button once the program has paused.
  await waitFor(page, 'the Pause button pressed, the program paused',
                () => document.getElementById('pause').getAttribute('aria-pressed') === 'true',
                { seen: () => document.getElementById('pause').getAttribute('aria-pressed') });
  const paused = await coresWhile(pid, () => sleep(window));
  return { framesASecond: frames / ((to - from) / 1000), animating, paused };
}

// The pace's table, in Markdown.
export function paceTable(rows, what) {
  const lines = [`| browser | ${what}: frames a second | interval median (ms) | interval p99 (ms) | ` +
                 'main thread\'s 0 ms timer, median (ms) | navigation to first frame (ms) | ' +
                 'performance.now()\'s step (ms) |', '|---|---|---|---|---|---|---|'];
  for (const { name, pace } of rows) {
    lines.push(`| ${name} | ${pace.framesASecond.toFixed(1)} | ${pace.median.toFixed(1)} | ` +
               `${pace.p99.toFixed(1)} | ${pace.delay.toFixed(1)} | ${pace.firstFrame.toFixed(0)} | ` +
               `${Number(pace.clockStep.toPrecision(2))} |`);
  }
  return lines.join('\n');
}

// The cost's table: Chromium's page and worker run in its renderer,
// Firefox's in a content process; Chromium's drawing is in its GPU process,
// Firefox's compositing in its parent. Then each browser's busiest threads
// while it animates, those that took at least 0.01 of a core.
export function costTable(rows, what) {
  const cores = (figures, kind) => (figures[kind] ?? 0).toFixed(3);
  const lines = [`| browser | ${what}: frames a second | page's process, animating (cores) | GPU ` +
                 'process or parent, animating | the others, animating | page\'s process, paused | ' +
                 'GPU process or parent, paused |', '|---|---|---|---|---|---|---|'];
  const busiest = ['', `| browser | ${what}, animating: the busiest threads (cores) |`, '|---|---|'];
  for (const { name, cost: { framesASecond, animating, paused } } of rows) {
    const [page, drawing] = 'renderer' in animating.cores ? ['renderer', 'gpu'] : ['content', 'parent'];
    const others = Object.entries(animating.cores).filter(([kind]) => kind !== page && kind !== drawing)
      .reduce((sum, [, value]) => sum + value, 0);
    lines.push(`| ${name} | ${framesASecond.toFixed(1)} | ${cores(animating.cores, page)} | ` +
               `${cores(animating.cores, drawing)} | ${others.toFixed(3)} | ${cores(paused.cores, page)} | ` +
               `${cores(paused.cores, drawing)} |`);
    const threads = Object.entries(animating.threads).filter(([, value]) => value >= 0.01)
      .sort(([, a], [, b]) => b - a).map(([thread, value]) => `${thread} ${value.toFixed(3)}`);
    busiest.push(`| ${name} | ${threads.join(', ')} |`);
  }
  return [...lines, ...busiest].join('\n');
}
