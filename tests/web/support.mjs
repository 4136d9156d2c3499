// What the page's tests share: the site served on loopback, the browsers as
// the tests start them on the X server they are given (DISPLAY; scripts/web
// runs them under private_display), and the figure read back from a
// screenshot of the canvas and judged by picture_check, the tool that holds
// the end-to-end tests' picture checks.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test as nodeTest } from 'node:test';
import { AxePuppeteer } from '@axe-core/puppeteer';
import puppeteer from 'puppeteer-core';
import { expected, keyName, keys } from './expected.mjs';
import { median } from './statistics.mjs';

export { serveSite } from './site.mjs';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// Built with the tests: the desktop program's picture at a given frame
// (tests/web/desktop_frame.cpp), and the picture checks (tests/tools).
const testsBuild = process.env.QUORVANE_TESTS_BUILD ?? path.join(sourceDir, 'build/test/tests');
const desktopFrame = path.join(testsBuild, 'desktop_frame');
const pictureCheckTool = path.join(testsBuild, 'picture_check');

export { expected, keyName, keys };
export const title = expected.title;
export const windowSize = { width: expected.windowWidth, height: expected.windowHeight };
// The browsers' viewport: room for the program's page with its picture at
// the window's full size, beside the page's margins.
export const viewport = { width: windowSize.width + 160, height: windowSize.height + 220 };

// Everything the browsers write goes to one folder, removed at the end.
export function privateFolder() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-web-'));
  return { folder, remove: () => fs.rmSync(folder, { recursive: true, force: true }) };
}

// Waits for `promise` at most `ms` ms; past that, fails saying what it
// waited for.
export async function within(ms, what, promise) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`waited ${ms / 1000} s for ${what}`)), ms);
  });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

// Whatever is left of a browser's process group.
function endGroup(pid) {
  try {
    process.kill(-pid, 'SIGKILL');
  } catch {
    // Already gone.
  }
}

// How each browser is started for a given renderer; setup(name) picks one.
export const setups = [
  {
    name: 'Chromium on SwiftShader',
    renderer: /SwiftShader/,
    launch: { browser: 'chrome', executablePath: '/usr/bin/chromium', headless: true,
              args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'] },
  },
  {
    name: 'Chromium on ANGLE with llvmpipe',
    renderer: /llvmpipe/,
    needsDisplay: true,
    // Headless Chromium has no OpenGL of the system's; on the X server it does.
    launch: { browser: 'chrome', executablePath: '/usr/bin/chromium', headless: false,
              args: ['--use-angle=gl', '--ignore-gpu-blocklist'] },
    matchesDesktop: true,
  },
  {
    name: 'Firefox on llvmpipe',
    renderer: /llvmpipe/,
    // Without a display Firefox has no WebGL, even headless.
    needsDisplay: true,
    launch: { browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true },
  },
];
export function setup(name) {
  const found = setups.find((candidate) => candidate.name === name);
  if (!found) throw new Error(`no browser setup named "${name}"`);
  return found;
}
export const chromium = setup('Chromium on SwiftShader');
export const firefox = setup('Firefox on llvmpipe');

// Each browser as other users have it: asked for less motion (the media
// feature puppeteer emulates in Chromium, the setting that stands for the
// system's in Firefox), and without WebGL: Chromium keeps WebGL in workers
// when told to disable it (--disable-webgl, --disable-3d-apis); with neither
// a GPU nor its software renderer, it has none. `before` is done to a page
// before it opens; the rest are launchBrowser's options.
export const otherUsers = [
  { name: 'Chromium', setup: chromium,
    lessMotion: { before: (page) => page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]) },
    noWebGL: { setup: { ...chromium, launch: { ...chromium.launch, args: [] } },
               args: ['--disable-gpu', '--disable-software-rasterizer'] } },
  { name: 'Firefox', setup: firefox, lessMotion: { prefs: { 'ui.prefersReducedMotion': 1 } },
    noWebGL: { setup: firefox, prefs: { 'webgl.disabled': true } } },
];

// Without JavaScript: puppeteer turns it off in Chromium, Firefox's own
// setting there.
export const noScripts = { Chromium: { before: (p) => p.setJavaScriptEnabled(false) },
                           Firefox: { prefs: { 'javascript.enabled': false } } };

// Runs `use` on a browser of its own, of `setup` (or else `fallback`),
// started with the other options given in `folder`, and closes it after;
// gives what `use` gave.
export async function inOwnBrowser({ setup, ...options }, fallback, folder, use) {
  const browser = await launchBrowser(setup ?? fallback, { folder, ...options });
  try {
    return await use(browser.browser);
  } finally {
    await browser.close();
  }
}

// The cases of a suite, each named by the suite and its own name for the
// evidence a failed one leaves (keepEvidence): Debian 12's node has no
// t.fullName. Each fails after caseTimeout ms rather than hanging.
let suiteName = '';
let timeout = 120000;
export function caseTimeout(ms) {
  timeout = ms;
}
export function suite(name, body) {
  describe(name, () => {
    const outer = suiteName;
    suiteName = `${name} `;
    try {
      body();
    } finally {
      suiteName = outer;
    }
  });
}
export function test(name, body) {
  return nodeTest(name, { timeout }, keepEvidence(`${suiteName}${name}`, body));
}

// A browser of the setup for the cases of the suite it is called in, started
// before them and closed after them, in `folder`; gives a function that
// gives the browser.
export function browserForSuite(chosen, folder) {
  let browser;
  before(async () => {
    browser = await launchBrowser(chosen, { folder: folder() });
  });
  after(async () => browser?.close());
  return () => browser.browser;
}

// What axe-core finds to mend on a page, a line for each rule broken.
export async function axeViolations(page) {
  const { violations } = await new AxePuppeteer(page).analyze();
  return violations.map(({ id, nodes }) => `${id}: ${nodes.map((n) => n.target).join(', ')}`);
}

// What a single call to a browser may take before it fails, in ms: well
// within a test case's time-out, so that a browser that stops answering
// fails the case that asked rather than the suite.
const callTimeout = 30000;

// Besides the setup's own: `args` for Chromium, `prefs` for Firefox, `env`
// for either; `viewport` null leaves the page as large as the browser's
// window, unemulated.
export async function launchBrowser(setup, { folder, args: extraArgs = [], prefs, env: extraEnv = {},
                                             viewport: pageViewport = viewport }) {
  // Mesa's software renderer comes chosen with the X server, from
  // private_display, which the suite runs under.
  const env = { ...process.env, ...extraEnv, HOME: folder, TMPDIR: folder, XDG_RUNTIME_DIR: folder };
  if (!setup.needsDisplay) delete env.DISPLAY;
  else if (!env.DISPLAY) throw new Error(`${setup.name} needs an X server: run under private_display`);
  const args = [...(setup.launch.args ?? []), ...extraArgs];
  if (setup.launch.browser === 'chrome' && process.getuid() === 0) args.push('--no-sandbox');
  // The profile folder is made under TMPDIR as the browser is launched.
  const savedTmp = process.env.TMPDIR;
  process.env.TMPDIR = folder;
  try {
    const browser = await puppeteer.launch({ ...setup.launch, args, env, extraPrefsFirefox: prefs,
                                             defaultViewport: pageViewport,
                                             timeout: callTimeout, protocolTimeout: callTimeout });
    const pid = browser.process()?.pid;
    return {
      browser,
      close: async () => {
        await within(10000, `${setup.name} to close`, browser.close()).catch(() => {});
        if (pid) endGroup(pid);
      },
    };
  } finally {
    if (savedTmp === undefined) delete process.env.TMPDIR;
    else process.env.TMPDIR = savedTmp;
  }
}

// Counts the frames from outside the program, in its worker, ahead of the
// program's own script: every frame begins with a clear, so the worker's
// clears are its frames. Each is told to the page on a channel of its own,
// at the page's time, with the attributes of the context it was drawn with;
// and on the same channel, so in order with them, the worker's word that it
// took an input or that the program ended. Told 'lose context' on the
// channel, it has the browser take the context away.
function countFrames() {
  const channel = new BroadcastChannel('quorvane-frames');
  let drawing = null;
  channel.onmessage = (event) => {
    if (event.data === 'lose context') drawing.getExtension('WEBGL_lose_context').loseContext();
  };
  for (const context of [self.WebGLRenderingContext, self.WebGL2RenderingContext]) {
    if (!context) continue;
    const clear = context.prototype.clear;
    context.prototype.clear = function (mask) {
      drawing = this;
      const { antialias, depth } = this.getContextAttributes();
      channel.postMessage({ at: performance.timeOrigin + performance.now(), antialias, depth });
      return clear.call(this, mask);
    };
  }
  const post = self.postMessage;
  self.postMessage = function (message, ...rest) {
    if (message?.type === 'taken' || message?.type === 'ended') {
      channel.postMessage({ told: message.type, input: message.input });
    }
    return post.call(self, message, ...rest);
  };
}
// Served ahead of the worker's script of either page, the program's or the
// learner's.
export const countingFrames = { 'index.js': `(${countFrames})();\n`,
                                'learn-figure.js': `(${countFrames})();\n` };

// What a failed case leaves in QUORVANE_PICTURES_FOLDER, if it is set: the
// pictures it judged and what its pages told, named by the case; what a
// case's hooks opened before it counts as its own. Each case wrapped by
// keepEvidence ends with none.
const evidence = { pictures: [], told: [] };
const evidenceFolder = process.env.QUORVANE_PICTURES_FOLDER;

// Collects a page's errors, to be asserted empty, and all it tells, kept
// for a failed case.
export function watchPage(page) {
  const errors = [];
  page.on('pageerror', (error) => {
    errors.push(`page error: ${error.message}`);
    evidence.told.push(`page error: ${error.message}`);
  });
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console error: ${message.text()}`);
    evidence.told.push(`console ${message.type()}: ${message.text()}`);
  });
  return errors;
}

// The case's body, which on failure leaves its evidence (above) in
// <folder>/<case>/: picture-N.png and told.txt, with the failure.
export function keepEvidence(name, body) {
  return async (...args) => {
    try {
      return await body(...args);
    } catch (error) {
      if (evidenceFolder) {
        const folder = path.join(evidenceFolder, name.replace(/[^\w.-]+/g, '-'));
        fs.mkdirSync(folder, { recursive: true });
        evidence.pictures.forEach(({ picture, checks }, i) => {
          fs.writeFileSync(path.join(folder, `picture-${i + 1}.png`), picture);
          evidence.told.push(`picture-${i + 1}.png: ${checks}`);
        });
        fs.writeFileSync(path.join(folder, 'told.txt'),
                         [`failed: ${error.stack ?? error}`, ...evidence.told].join('\n') + '\n');
      }
      throw error;
    } finally {
      evidence.pictures = [];
      evidence.told = [];
    }
  };
}

// Opens the page of a site served with countingFrames; the page collects
// the frames in window.quorvaneFrames, and in window.quorvaneTold what the
// worker told of itself, each with the frames drawn by then. Page errors and
// console errors are collected here. Unless told not to (firstFrame false),
// waits for the first frame and for the program to take input: 30 s, or
// firstFrame ms.
export async function openPage(browser, url, { firstFrame = true, before } = {}) {
  const page = await browser.newPage();
  const errors = watchPage(page);
  await page.evaluateOnNewDocument(() => {
    window.quorvaneFrames = [];
    window.quorvaneTold = [];
    new BroadcastChannel('quorvane-frames').onmessage = (event) => {
      if (event.data.told) {
        window.quorvaneTold.push({ told: event.data.told, input: event.data.input,
                                   frames: window.quorvaneFrames.length });
        return;
      }
      window.quorvaneFrames.push(event.data.at - performance.timeOrigin);
      window.quorvaneContext = { antialias: event.data.antialias, depth: event.data.depth };
    };
  });
  if (before) await before(page);
  await page.goto(url);
  if (firstFrame) {
    const timeout = firstFrame === true ? 30000 : firstFrame;
    await within(timeout, 'the page\'s first frame and its buttons to work',
                 page.waitForFunction(() => window.quorvaneFrames.length > 0 &&
                                      !document.getElementById('step').disabled, { timeout: 0 }));
  }
  return { page, errors };
}

// How long a 0 ms timer on the page's main thread waits, in ms, from the
// moment it is asked for: the median of a number of them over a second or
// so. Each is asked for at a moment a worker of the test's own chooses, so
// that the moments do not bunch where the main thread happens to be free,
// and from a task of its own, so that none is nested in another (browsers
// hold nested ones back to 4 ms).
export async function timerDelay(page, count = 41) {
  const delays = await within(10000, `${count} timers on the page's main thread`, page.evaluate((count) => new Promise((resolve) => {
    const source = `let left = ${count};
      const ask = () => {
        postMessage(performance.timeOrigin + performance.now());
        if (--left > 0) setTimeout(ask, 7 + (left * 13) % 17);
      };
      ask();`;
    const asker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
    const delays = [];
    asker.onmessage = (event) => setTimeout(() => {
      delays.push(performance.timeOrigin + performance.now() - event.data);
      if (delays.length < count) return;
      asker.terminate();
      resolve(delays);
    }, 0);
  }), count));
  return median(delays);
}

// Waits until `test`, run in the page with `arg`, gives a true value, and
// gives it; past `timeout` ms, fails saying what it waited for and, from
// `seen` run in the page, what it found instead. It is tried every 20 ms,
// not at each animation frame, which a page in the background has none of.
export async function waitFor(page, what, test, { arg, seen, timeout = 10000 } = {}) {
  try {
    return await (await page.waitForFunction(test, { timeout, polling: 20 }, arg)).jsonValue();
  } catch (error) {
    if (error.name !== 'TimeoutError') throw error;
    const found = seen ? ` (${JSON.stringify(await page.evaluate(seen, arg))})` : '';
    throw new Error(`waited ${timeout / 1000} s for ${what}${found}`);
  }
}

// The status line's words once they are the given ones.
export async function statusSays(page, words, timeout = 5000) {
  await waitFor(page, `the status line to say "${words}"`,
                (expected) => document.getElementById('status').textContent === expected,
                { arg: words, timeout, seen: () => document.getElementById('status').textContent });
  return words;
}

export const framesDrawn = (page) => page.evaluate(() => window.quorvaneFrames.length);

// Does `act` and waits for the worker's word that the program took what it
// gave, `count` inputs of the kind `input` (key, button or drag) after any
// before them, and for the page to have shown what came before that word;
// gives the frames drawn by then. A frame the handler draws (space) is in
// it, and once the pause key is taken no frame follows.
export async function taken(page, act, { what, input = 'key', count = 1, timeout = 5000 }) {
  const from = await page.evaluate(() => window.quorvaneTold.length);
  await act();
  const { frames } = await waitFor(page, `the program to take ${what}`, ({ from, input, count }) => {
    const told = window.quorvaneTold;
    let left = count;
    for (let i = from; i < told.length; i++) {
      if (told[i].told !== 'taken' || told[i].input !== input || --left > 0) continue;
      const takenBefore = told.slice(0, i + 1).filter((t) => t.told === 'taken').length;
      return Number(document.getElementById('canvas').dataset.taken) >= takenBefore &&
        { frames: told[i].frames };
    }
    return false;
  }, { arg: { from, input, count }, timeout,
       seen: ({ from }) => ({ told: window.quorvaneTold.slice(from),
                              shownTaken: Number(document.getElementById('canvas').dataset.taken ?? 0) }) });
  return frames;
}

// Presses a key the page passes on to the program, and waits for it to be
// taken; gives the frames drawn by then.
export const press = (page, key) =>
  taken(page, () => page.keyboard.press(key), { what: `the key ${JSON.stringify(key)}` });

// Waits until the frames drawn are more than `count`, which they are only
// if the program runs.
export const drawsPast = (page, count, what) =>
  waitFor(page, `${what}: more than ${count} frames`, (count) => window.quorvaneFrames.length > count,
          { arg: count, seen: () => window.quorvaneFrames.length });

// The canvas as shown: the PNG file's bytes as the browser gives them, for
// picture_check to read; a picture is read nowhere else.
export async function screenshot(page) {
  const canvas = await page.$('canvas');
  return Buffer.from(await canvas.screenshot({ type: 'png' }));
}

// The desktop program's picture after the given number of frames, as
// desktop_frame writes it: a PNG file's bytes.
export function desktopPicture(frames, folder) {
  const file = path.join(folder, `desktop-${frames}.png`);
  try {
    execFileSync(desktopFrame, [String(frames), file], { stdio: ['ignore', 'ignore', 'inherit'],
                                                         timeout: 120000 });
  } catch (error) {
    throw new Error(`the desktop program's picture at frame ${frames}: ${error.message}`);
  }
  const picture = fs.readFileSync(file);
  fs.rmSync(file);
  return picture;
}

// Judges a picture (PNG bytes) by picture_check's checks (colours, border,
// ball, trace, frame=N, and same=NAME or stepped=NAME with NAME a picture of
// `others`): what is wrong, '' if every check held; the picture's size and
// how many pixels of each colour it holds (white, black, red, yellow,
// others); and the ball, if there is one. `scaled` judges a picture scaled
// and smoothed, as a phone shows the page (picture_check --scaled).
let checked = 0;
export function checkPicture(picture, checks, { folder, others = {}, scaled = false }) {
  const files = [];
  const save = (image) => {
    const file = path.join(folder, `picture-${++checked}.png`);
    fs.writeFileSync(file, image);
    files.push(file);
    return file;
  };
  evidence.pictures.push({ picture, checks: checks.join(' ') });
  for (const [name, other] of Object.entries(others)) evidence.pictures.push({ picture: other, checks: `${name}, compared with` });
  try {
    const args = [...(scaled ? ['--scaled'] : []), save(picture), ...checks.map((check) => {
      const [name, other] = check.split('=');
      return other in others ? `${name}=${save(others[other])}` : check;
    })];
    const run = spawnSync(pictureCheckTool, args, { encoding: 'utf8', timeout: 60000 });
    if (run.status !== 0 && run.status !== 1) {
      throw new Error(`picture_check ${checks.join(' ')}: ${run.error ?? run.stderr}`);
    }
    const faults = [...run.stdout.matchAll(/^(\S+) fault: (.*)$/gm)].map(([, name, what]) => `${name}: ${what}`);
    const ball = run.stdout.match(/^ball centre (\S+) (\S+) size (\d+) (\d+) area (\d+)$/m);
    const [, width, height, white, black, red, yellow, strays] = run.stdout.match(
      /^picture (\d+) (\d+) white (\d+) black (\d+) red (\d+) yellow (\d+) others (\d+)$/m).map(Number);
    return { faults: faults.join('; '), size: { width, height },
             colours: { white, black, red, yellow, others: strays },
             ball: ball && { x: Number(ball[1]), y: Number(ball[2]), width: Number(ball[3]),
                             height: Number(ball[4]), area: Number(ball[5]) } };
  } finally {
    for (const file of files) fs.rmSync(file, { force: true });
  }
}

// Brings one of how-it-works' live figures on screen, by its kind: the
// paragraph it stands beside scrolled to the top, the answers it is in
// opened.
export const showLiveFigure = (page, kind) => page.$eval(`#live-${kind}`, (element) => {
  const details = element.closest('details');
  if (details) details.open = true;
  element.previousElementSibling.scrollIntoView({ block: 'start' });
});
