// What the page's tests share: the site served on loopback, a private X
// server, the browsers as the tests start them, and reading the figure back
// from a screenshot of the canvas.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { PNG } from 'pngjs';

export { serveSite } from './site.mjs';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// The desktop program's picture at a given frame (tests/web/desktop_frame.cpp).
export const desktopFrame = process.env.QUORVANE_DESKTOP_FRAME ??
  path.join(sourceDir, 'build/test/tests/desktop_frame');

// What the tests expect of the program, as tests/expected.env states it:
// NAME=VALUE lines, a value possibly in single quotes.
export const expected = Object.fromEntries(
  fs.readFileSync(path.join(sourceDir, 'tests/expected.env'), 'utf8').split('\n')
    .map((line) => line.match(/^(\w+)=(?:'(.*)'|(.*))$/)).filter(Boolean)
    .map(([, name, quoted, bare]) => [name, quoted ?? bare]));
export const title = expected.title;
export const windowSize = { width: Number(expected.windowWidth), height: Number(expected.windowHeight) };

// Everything the browsers write goes to one folder, removed at the end.
export function privateFolder() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-web-'));
  return { folder, remove: () => fs.rmSync(folder, { recursive: true, force: true }) };
}

function lockOwner(number) {
  try {
    const pid = Number(fs.readFileSync(`/tmp/.X${number}-lock`, 'utf8').trim());
    process.kill(pid, 0);
    return pid;
  } catch {
    return 0;
  }
}

// Xvfb on a display that no live server holds, given its number so that it
// takes the display's lock; in a process group of its own, ended by its id.
export async function startXvfb() {
  for (let number = 90; number < 1000; number++) {
    if (lockOwner(number) || fs.existsSync(`/tmp/.X11-unix/X${number}`)) continue;
    const server = spawn('Xvfb', [`:${number}`, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                         { detached: true, stdio: 'ignore' });
    const exited = new Promise((resolve) => server.once('exit', resolve));
    for (let tries = 0; tries < 300 && server.exitCode === null; tries++) {
      if (lockOwner(number) === server.pid && fs.existsSync(`/tmp/.X11-unix/X${number}`)) {
        return {
          display: `:${number}`,
          // Ended with SIGTERM, it removes its lock and socket; only if it
          // must be killed are they removed here.
          stop: async () => {
            endGroup(server.pid, 'SIGTERM');
            const timer = setTimeout(() => endGroup(server.pid), 5000);
            await exited;
            clearTimeout(timer);
            let holder = '';
            try {
              holder = fs.readFileSync(`/tmp/.X${number}-lock`, 'utf8').trim();
            } catch {
              // Removed by the server itself.
            }
            if (holder === String(server.pid)) {
              fs.rmSync(`/tmp/.X${number}-lock`, { force: true });
              fs.rmSync(`/tmp/.X11-unix/X${number}`, { force: true });
            }
          },
        };
      }
      await sleep(100);
    }
    // Gone already where the display was taken meanwhile.
    endGroup(server.pid);
    await exited;
  }
  throw new Error('no free X display for Xvfb');
}

function endGroup(pid, signal = 'SIGKILL') {
  try {
    process.kill(-pid, signal);
  } catch {
    // Already gone.
  }
}

// How each browser is started for a given renderer.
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

// Besides the setup's own: `args` for Chromium, `prefs` for Firefox.
export async function launchBrowser(setup, { display, folder, args: extraArgs = [], prefs }) {
  const env = { ...process.env, HOME: folder, TMPDIR: folder, XDG_RUNTIME_DIR: folder,
                LIBGL_ALWAYS_SOFTWARE: '1', GALLIUM_DRIVER: 'llvmpipe' };
  if (display) env.DISPLAY = display;
  else delete env.DISPLAY;
  const args = [...(setup.launch.args ?? []), ...extraArgs];
  if (setup.launch.browser === 'chrome' && process.getuid() === 0) args.push('--no-sandbox');
  // The profile folder is made under TMPDIR as the browser is launched.
  const savedTmp = process.env.TMPDIR;
  process.env.TMPDIR = folder;
  try {
    const browser = await puppeteer.launch({ ...setup.launch, args, env, extraPrefsFirefox: prefs,
                                             defaultViewport: { width: 800, height: 700 } });
    const pid = browser.process()?.pid;
    return {
      browser,
      close: async () => {
        await browser.close().catch(() => {});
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
// at the page's time, with the attributes of the context it was drawn with.
// Told 'lose context' on the channel, it has the browser take the context away.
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
}
export const countingFrames = { 'index.js': `(${countFrames})();\n` };

// Opens the page of a site served with countingFrames; the page collects
// the frames in window.quorvaneFrames, and page errors and console errors
// are collected here. Unless told not to, waits for the first frame and for
// the program to take input.
export async function openPage(browser, url, { firstFrame = true, before } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console error: ${message.text()}`);
  });
  await page.evaluateOnNewDocument(() => {
    window.quorvaneFrames = [];
    new BroadcastChannel('quorvane-frames').onmessage = (event) => {
      window.quorvaneFrames.push(event.data.at - performance.timeOrigin);
      window.quorvaneContext = { antialias: event.data.antialias, depth: event.data.depth };
    };
  });
  if (before) await before(page);
  await page.goto(url);
  if (firstFrame) {
    await page.waitForFunction(() => window.quorvaneFrames.length > 0 &&
                               !document.getElementById('step').disabled, { timeout: 30000 });
  }
  return { page, errors };
}

// How long a 0 ms timer on the page's main thread waits, in ms: the median
// of a number of them over a second or so, at all points of the frames,
// each set from a task of its own so that none is nested in another
// (browsers hold nested ones back to 4 ms).
export async function timerDelay(page, count = 41) {
  const delays = [];
  for (let i = 0; i < count; i++) {
    await sleep(7 + (i * 13) % 17);
    delays.push(await page.evaluate(() => new Promise((resolve) => {
      const start = performance.now();
      setTimeout(() => resolve(performance.now() - start), 0);
    })));
  }
  return delays.sort((a, b) => a - b)[Math.floor(count / 2)];
}

// The status line's words once they are the given ones.
export async function statusSays(page, words, timeout = 5000) {
  await page.waitForFunction((expected) => document.getElementById('status').textContent === expected,
                             { timeout }, words).catch(() => {});
  return page.$eval('#status', (s) => s.textContent);
}

export const framesDrawn = (page) => page.evaluate(() => window.quorvaneFrames.length);

// The frame count once it has held still for a while longer than a frame.
export async function settledFrames(page) {
  let count = await framesDrawn(page);
  for (;;) {
    await sleep(150);
    const now = await framesDrawn(page);
    if (now === count) return count;
    count = now;
  }
}

export async function press(page, key) {
  await page.keyboard.press(key);
  // A round trip, so that the key's frame, if any, has been drawn.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
}

// The canvas as shown, as a picture of 0xRRGGBB pixels.
export async function screenshot(page) {
  const canvas = await page.$('canvas');
  const png = PNG.sync.read(Buffer.from(await canvas.screenshot({ type: 'png' })));
  const pixels = new Uint32Array(png.width * png.height);
  for (let i = 0; i < pixels.length; i++) {
    pixels[i] = (png.data[4 * i] << 16) | (png.data[4 * i + 1] << 8) | png.data[4 * i + 2];
  }
  return { width: png.width, height: png.height, pixels };
}

export function readPpm(file) {
  const data = fs.readFileSync(file);
  const header = data.subarray(0, 32).toString('latin1').match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  const [, width, height] = header.map(Number);
  const pixels = new Uint32Array(width * height);
  for (let i = 0, at = header[0].length; i < pixels.length; i++, at += 3) {
    pixels[i] = (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
  }
  return { width, height, pixels };
}

// The desktop program's picture after the given number of frames.
export function desktopPicture(frames, folder) {
  const file = path.join(folder, `desktop-${frames}.ppm`);
  execFileSync(desktopFrame, [String(frames), file], { stdio: ['ignore', 'ignore', 'inherit'],
                                                       timeout: 120000 });
  const picture = readPpm(file);
  fs.rmSync(file);
  return picture;
}

export const colours = { white: 0xffffff, black: 0x000000, red: 0xff0000, yellow: 0xffff00 };
const colourNames = new Map(Object.entries(colours).map(([name, value]) => [value, name]));
export const colourName = (pixel) => colourNames.get(pixel) ?? `#${pixel.toString(16).padStart(6, '0')}`;

export const at = (picture, x, y) => picture.pixels[y * picture.width + x];

export function countOtherColours(picture) {
  return picture.pixels.filter((pixel) => !colourNames.has(pixel)).length;
}

// What is wrong with the red border along the four edges, or '' if each is
// red but where the trace or ball touches it.
export function borderFault(picture) {
  const { width: w, height: h } = picture;
  const edges = [['top', 0, 0, 1, 0, w], ['bottom', 0, h - 1, 1, 0, w],
                 ['left', 0, 0, 0, 1, h], ['right', w - 1, 0, 0, 1, h]];
  const faults = [];
  for (const [name, x, y, dx, dy, length] of edges) {
    let redPixels = 0;
    let others = 0;
    for (let i = 0; i < length; i++) {
      const pixel = at(picture, x + i * dx, y + i * dy);
      redPixels += pixel === colours.red;
      others += pixel !== colours.red && pixel !== colours.black && pixel !== colours.yellow;
    }
    if (others > 0 || redPixels <= length * 0.8) {
      faults.push(`${name} edge: ${redPixels} of ${length} red, ${others} of no colour of the figure`);
    }
  }
  return faults.join('; ');
}

// The program's figure: the phase of the frame drawn last after `frames`
// frames, its samples, taken by repeated addition as the program does, and
// where a curve parameter falls in the canvas, in pixels with y down.
const phaseStep = 0.02;
export function samplesOfFrame(frames) {
  let phase = 0;
  for (let i = 1; i < frames; i++) phase += phaseStep;
  const samples = [];
  for (let i = 0, s = phase; i < 80; i++, s += phaseStep) samples.push(s);
  return samples;
}
export const curvePoint = (s, width = 640, height = 480) => ({
  x: ((Math.cos(5 * s) * 4 + 4) / 8) * width,
  y: ((3 - Math.sin(3 * s) * 3) / 6) * height,
});
export const distance = (a, b) => Math.hypot(a.x - b.x, a.y - b.y);

export function findBall(picture) {
  let area = 0, sumX = 0, sumY = 0, left = Infinity, right = -1, top = Infinity, bottom = -1;
  for (let y = 0; y < picture.height; y++) {
    for (let x = 0; x < picture.width; x++) {
      if (at(picture, x, y) !== colours.yellow) continue;
      area++;
      sumX += x + 0.5;
      sumY += y + 0.5;
      left = Math.min(left, x); right = Math.max(right, x);
      top = Math.min(top, y); bottom = Math.max(bottom, y);
    }
  }
  return { area, centre: { x: sumX / area, y: sumY / area }, left, right, top, bottom,
           clearOfEdges: area > 0 && left > 0 && top > 0 && right < picture.width - 1 &&
             bottom < picture.height - 1 };
}

export function colourNear(picture, where, radius, colour) {
  for (let y = Math.floor(where.y - radius); y <= Math.ceil(where.y + radius); y++) {
    for (let x = Math.floor(where.x - radius); x <= Math.ceil(where.x + radius); x++) {
      if (x >= 0 && y >= 0 && x < picture.width && y < picture.height &&
          at(picture, x, y) === colour) return true;
    }
  }
  return false;
}

// What is wrong with the figure for the frame count, or '': the ball on the
// newest sample, and the trace through the older ones wherever the ball does
// not cover them.
export function figureFault(picture, frames) {
  const samples = samplesOfFrame(frames);
  const ball = findBall(picture);
  const expected = curvePoint(samples[79], picture.width, picture.height);
  if (distance(ball.centre, expected) > 1.5) {
    return `ball at (${ball.centre.x.toFixed(1)}, ${ball.centre.y.toFixed(1)}), ` +
           `not at (${expected.x.toFixed(1)}, ${expected.y.toFixed(1)}) where frame ${frames} puts it`;
  }
  const missing = samples.slice(0, 75).map((s) => curvePoint(s, picture.width, picture.height))
    .filter((p) => distance(p, expected) > 20 && !colourNear(picture, p, 2, colours.black));
  return missing.length === 0 ? '' : `no trace near ${missing.length} samples, the first at ` +
    `(${missing[0].x.toFixed(1)}, ${missing[0].y.toFixed(1)})`;
}

// The differences between two pictures of one size, for a message.
export function differences(actual, expected) {
  let count = 0;
  let first = '';
  for (let i = 0; i < actual.pixels.length; i++) {
    if (actual.pixels[i] === expected.pixels[i]) continue;
    if (count++ === 0) {
      first = `, the first at (${i % actual.width}, ${Math.floor(i / actual.width)}): ` +
              `${colourName(actual.pixels[i])} where ${colourName(expected.pixels[i])} was expected`;
    }
  }
  return { count, text: `${count} of ${actual.pixels.length} pixels differ${first}` };
}
