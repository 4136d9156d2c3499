// The web page in real browsers: Chromium on its own software renderer and
// on ANGLE over Mesa's llvmpipe, and Firefox on llvmpipe. Keys and the
// pointer come through each browser's own input, as a user's do.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, describe, test as nodeTest } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { KnownDevices } from 'puppeteer-core';
import { AxePuppeteer } from '@axe-core/puppeteer';
import {
  checkPicture, countingFrames, desktopPicture, expected, framesDrawn, launchBrowser, openPage,
  press, privateFolder, screenshot, serveSite, settledFrames, setup as setupNamed, setups, statusSays,
  timerDelay, title, windowSize,
} from './support.mjs';

// Each case fails after two minutes rather than hanging; the longest takes
// about ten seconds.
const test = (name, body) => nodeTest(name, { timeout: 120000 }, body);
// What the page says once "q" has ended the program: the status the program
// gives, of which its parent sees the low byte, exitStatusOfQ.
const endedByQ = `Quorvane ended with status ${(expected.exitStatusOfQ << 24) >> 24}.`;
const chromium = setupNamed('Chromium on SwiftShader');
const firefox = setupNamed('Firefox on llvmpipe');

let site;
let isolatedSite;
let folder;
before(async () => {
  folder = privateFolder();
  site = await serveSite(0, { before: countingFrames });
  isolatedSite = await serveSite(0, { before: countingFrames, isolated: true });
});
after(async () => {
  await site?.close();
  await isolatedSite?.close();
  folder?.remove();
});
// What picture_check finds wrong with a picture, '' if nothing; `others`
// names the pictures a check compares with.
const faults = (picture, checks, others = {}) =>
  checkPicture(picture, checks, { folder: folder.folder, others }).faults;

// For the suite it is called in: one browser of the setup for all its cases,
// and after each case its page closed, with no error reported on it.
// `current` gives the case's page and errors; the browser is returned.
function browserForSuite(setup, current) {
  let browser;
  before(async () => {
    browser = await launchBrowser(setup, { folder: folder.folder });
  });
  after(async () => browser?.close());
  afterEach(async () => {
    const { page, errors } = current();
    await page?.close();
    assert.deepEqual(errors, [], 'the page reported errors');
  });
  return () => browser.browser;
}

for (const setup of setups) {
  describe(setup.name, () => {
    let page;
    let errors;
    const browser = browserForSuite(setup, () => ({ page, errors }));
    beforeEach(async () => {
      ({ page, errors } = await openPage(browser(), site.url));
    });

    // Pauses the animation and steps it until the whole ball is clear of the
    // edges, where it can be measured; the count of frames drawn and the picture.
    // The ball crosses an edge in a few dozen frames at most.
    async function pauseClearOfEdges() {
      await press(page, expected.pauseKey);
      let frames = await settledFrames(page);
      let picture = await screenshot(page);
      for (let steps = 0; faults(picture, ['ball']) !== ''; steps++) {
        assert.ok(steps < 100, `the ball was not clear of the edges after ${steps} steps`);
        await press(page, expected.stepKey);
        frames = await settledFrames(page);
        picture = await screenshot(page);
      }
      return { frames, picture };
    }

    test('runs on the renderer it is meant to', async () => {
      const renderer = await page.evaluate(() => {
        const gl = document.createElement('canvas').getContext('webgl');
        const info = gl.getExtension('WEBGL_debug_renderer_info');
        return gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER);
      });
      assert.match(renderer, setup.renderer);
    });

    test('has the window\'s title, its size, and the keyboard focus', async () => {
      assert.equal(await page.title(), title);
      const canvas = await page.$eval('canvas', (c) => ({
        width: c.width, height: c.height, shownWidth: c.clientWidth, shownHeight: c.clientHeight,
        focused: document.activeElement === c, attributes: window.quorvaneContext,
      }));
      const { width, height } = windowSize;
      assert.deepEqual(canvas, { width, height, shownWidth: width, shownHeight: height,
                                 focused: true, attributes: { antialias: false, depth: false } });
    });

    test('names the keys it answers, in its words and to a screen reader', async () => {
      const [step, pause, quit] = [expected.stepKey, expected.pauseKey, expected.quitKey]
        .map((key) => (key === ' ' ? 'space' : key));
      const words = await page.evaluate(() => ({
        shown: [...document.querySelectorAll('kbd')].map((kbd) => kbd.textContent),
        label: document.getElementById('canvas').getAttribute('aria-label'),
      }));
      assert.deepEqual(words.shown, [step, pause, quit]);
      assert.match(words.label, new RegExp(`${step} steps .*, ${pause} pauses .*, ${quit} quits`));
    });

    test('shows the border, the trace and the ball where the frame count puts them', async () => {
      const { frames, picture } = await pauseClearOfEdges();
      const { faults: found } = checkPicture(picture,
                                             ['colours', 'border', 'ball-size', `frame=${frames}`],
                                             { folder: folder.folder });
      assert.equal(found, '');
    });

    test('served cross-origin isolated, is so and draws as on any server', async () => {
      await page.close();
      ({ page, errors } = await openPage(browser(), isolatedSite.url));
      assert.equal(await page.evaluate(() => window.crossOriginIsolated), true);
      const { frames, picture } = await pauseClearOfEdges();
      assert.equal(faults(picture, ['colours', 'border', 'ball-size', `frame=${frames}`]), '');
    });

    test('keeps to the four colours at twice the pixel density', async () => {
      await page.setViewport({ width: 800, height: 700, deviceScaleFactor: 2 });
      await press(page, expected.pauseKey);
      await settledFrames(page);
      const picture = await screenshot(page);
      assert.deepEqual([picture.width, picture.height], [1280, 960]);
      assert.equal(faults(picture, ['colours']), '');
    });

    test('"a" freezes it, space draws one frame one step on, "a" resumes', async () => {
      const { frames, picture } = await pauseClearOfEdges();
      await sleep(500);
      assert.equal(await framesDrawn(page), frames, 'drew while paused');
      assert.equal(faults(await screenshot(page), ['same=paused'], { paused: picture }), '');

      await press(page, expected.stepKey);
      assert.equal(await settledFrames(page), frames + 1, 'a space drew other than one frame');
      const stepped = await screenshot(page);
      assert.equal(faults(stepped, [`frame=${frames + 1}`]), '');
      assert.equal(faults(picture, ['stepped=next'], { next: stepped }), '');

      await press(page, expected.pauseKey);
      await sleep(500);
      assert.ok(await framesDrawn(page) > frames + 5, 'did not resume');
    });

    test('keys reach it only while it has the focus, as the characters typed', async () => {
      // Caps Lock's "A" is not "a".
      await press(page, expected.pauseKey.toUpperCase());
      let count = await framesDrawn(page);
      await sleep(300);
      assert.ok(await framesDrawn(page) > count, '"A" paused it');

      // Tab moves the focus on, to the first button, which shows it, and an
      // "a" typed elsewhere is not the figure's.
      await press(page, 'Tab');
      assert.deepEqual(await page.evaluate(() => {
        const { id } = document.activeElement;
        const { outlineStyle, outlineWidth } = getComputedStyle(document.activeElement);
        return { id, outline: outlineStyle !== 'none' && parseFloat(outlineWidth) >= 2 };
      }), { id: 'step', outline: true });
      await page.evaluate(() => document.querySelector('main').append(document.createElement('input')));
      await page.focus('input');
      await page.keyboard.type(expected.pauseKey);
      assert.equal(await page.$eval('input', (input) => input.value), expected.pauseKey);
      count = await framesDrawn(page);
      await sleep(300);
      assert.ok(await framesDrawn(page) > count, 'an "a" typed in a field paused it');

      // A click gives the canvas the focus back, and its keys again.
      await page.click('canvas');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
      await press(page, expected.pauseKey);
      count = await settledFrames(page);
      await sleep(300);
      assert.equal(await framesDrawn(page), count, '"a" did not pause it after a click');
    });

    test('clicks and drags draw nothing', async () => {
      const { frames, picture } = await pauseClearOfEdges();
      const box = await (await page.$('canvas')).boundingBox();
      await page.mouse.click(box.x + 100, box.y + 100);
      await page.mouse.click(box.x + 300, box.y + 200, { button: 'right' });
      await page.mouse.move(box.x + 50, box.y + 50);
      await page.mouse.down();
      await page.mouse.move(box.x + 400, box.y + 300, { steps: 10 });
      await page.mouse.move(box.x + 700, box.y + 300, { steps: 5 }); // out of the canvas
      await page.mouse.up();
      await sleep(300);
      assert.equal(await framesDrawn(page), frames, 'the pointer drew frames');
      assert.equal(faults(await screenshot(page), ['same=before'], { before: picture }), '');
    });

    test('"q" stops it, keeps the last picture and says how it ended', async () => {
      await press(page, expected.pauseKey);
      await settledFrames(page);
      const last = await screenshot(page);
      await page.keyboard.press(expected.quitKey);
      assert.equal(await statusSays(page, endedByQ), endedByQ);
      const count = await framesDrawn(page);
      for (const key of [expected.stepKey, expected.pauseKey]) await press(page, key);
      await page.click('canvas');
      await sleep(500);
      assert.equal(await framesDrawn(page), count, 'drew after it ended');
      assert.equal(faults(await screenshot(page), ['same=last'], { last }), '');
    });

    test('leaves the page\'s main thread free while it animates', async () => {
      const before = await framesDrawn(page);
      const delay = await timerDelay(page);
      const drawn = await framesDrawn(page) - before;
      assert.ok(drawn > 25, `it drew ${drawn} frames meanwhile`);
      // The program runs in a worker: nothing of it runs on the page's thread
      // but the hand-over of each frame.
      assert.ok(delay <= 4, `a 0 ms timer waited ${delay.toFixed(1)} ms (median)`);
    });

    test('its buttons do what the keys do, and the status line says what happened', async () => {
      const status = (words) => statusSays(page, words);
      const pressed = () => page.$eval('#pause', (b) => b.getAttribute('aria-pressed'));
      assert.equal(await status('Running.'), 'Running.');
      assert.equal(await pressed(), 'false');

      await page.click('#pause');
      assert.equal(await status('Paused.'), 'Paused.');
      assert.equal(await pressed(), 'true');
      const frames = await settledFrames(page);
      await sleep(300);
      assert.equal(await framesDrawn(page), frames, 'drew while paused');

      for (const step of [1, 2]) {
        await page.click('#step');
        assert.equal(await status('One step.'), 'One step.');
        assert.equal(await settledFrames(page), frames + step, 'a step drew other than one frame');
      }

      await page.click('#pause');
      assert.equal(await status('Running.'), 'Running.');
      assert.equal(await pressed(), 'false');
      await sleep(300);
      assert.ok(await framesDrawn(page) > frames + 7, 'did not resume');

      await page.click('#quit');
      assert.equal(await status(endedByQ), endedByQ);
      assert.deepEqual(await page.$$eval('button', (all) => all.map((b) => b.disabled)),
                       [true, true, true]);
    });

    test('says in plain words when the browser takes its WebGL away', async () => {
      await page.evaluate(() => new BroadcastChannel('quorvane-frames').postMessage('lose context'));
      const words = 'The browser took the figure\'s drawing away (WebGL context lost). Reload the ' +
                    'page to start again.';
      assert.equal(await statusSays(page, words), words);
      const count = await settledFrames(page);
      await sleep(300);
      assert.equal(await framesDrawn(page), count, 'drew after the context was lost');
    });

    test('axe-core finds nothing to mend on it', async () => {
      const { violations } = await new AxePuppeteer(page).analyze();
      assert.deepEqual(violations.map(({ id, nodes }) => `${id}: ${nodes.map((n) => n.target).join(', ')}`),
                       []);
    });

    test('shows the desktop program\'s picture at the same frame', async (t) => {
      const frames = 120;
      await press(page, expected.pauseKey);
      let drawn = await settledFrames(page);
      assert.ok(drawn <= frames, `${drawn} frames drawn before the pause`);
      for (; drawn < frames; drawn++) await press(page, expected.stepKey);
      assert.equal(await settledFrames(page), frames);
      const picture = await screenshot(page);
      const desktop = { desktop: desktopPicture(frames, folder.folder) };
      if (setup.matchesDesktop) {
        assert.equal(faults(picture, ['same=desktop'], desktop), '');
      } else {
        t.diagnostic(`at frame ${frames}: ${faults(picture, ['same=desktop'], desktop) || 'the same'}`);
      }
      assert.equal(faults(picture, [`frame=${frames}`]), '');
    });
  });
}

// The page as other users have it: on a phone, with the program missing,
// with JavaScript off.
describe('Chromium on SwiftShader, as other users have it', () => {
  let page;
  let errors;
  const browser = browserForSuite(chromium, () => ({ page, errors }));

  // The picture scaled and smoothed, as it is on a phone, judged with the
  // colours allowed to blend where two meet.
  const scaledFaults = (picture) =>
    checkPicture(picture, ['colours', 'border'], { folder: folder.folder, scaled: true }).faults;

  // The two phones as puppeteer describes them, and the narrowest screen.
  const narrowest = { userAgent: KnownDevices['iPhone 13'].userAgent,
                      viewport: { width: 320, height: 568, deviceScaleFactor: 2, isMobile: true,
                                  hasTouch: true } };
  for (const [device, emulation] of [['a Pixel 5', KnownDevices['Pixel 5']],
                                     ['an iPhone 13', KnownDevices['iPhone 13']],
                                     ['a phone 320 px wide', narrowest]]) {
    test(`fits ${device} and is worked by taps, each announced`, async () => {
      ({ page, errors } = await openPage(browser(), site.url, {
        before: (p) => p.emulate(emulation) }));
      const layout = await page.evaluate(() => {
        const box = document.getElementById('canvas').getBoundingClientRect();
        return { scrollWidth: document.documentElement.scrollWidth, viewport: window.innerWidth,
                 left: box.left, right: box.right, width: box.width, height: box.height };
      });
      assert.ok(layout.scrollWidth <= layout.viewport, `the page is ${layout.scrollWidth} px wide`);
      assert.ok(layout.left >= 0 && layout.right <= layout.viewport,
                `the picture runs from ${layout.left} to ${layout.right} px`);
      assert.ok(Math.abs(layout.width / layout.height - 4 / 3) < 0.01,
                `the picture is ${layout.width} x ${layout.height}`);

      await page.tap('#pause');
      assert.equal(await statusSays(page, 'Paused.'), 'Paused.');
      const frames = await settledFrames(page);
      assert.equal(scaledFaults(await screenshot(page)), '', `frame ${frames}`);

      await page.tap('#step');
      assert.equal(await statusSays(page, 'One step.'), 'One step.');
      assert.equal(await settledFrames(page), frames + 1, 'a tap on Step drew other than one frame');
      assert.equal(scaledFaults(await screenshot(page)), '', `frame ${frames + 1}`);
      await page.tap('#pause');
      assert.equal(await statusSays(page, 'Running.'), 'Running.');
      await sleep(300);
      assert.ok(await framesDrawn(page) > frames + 5, 'did not resume');
      await page.tap('#quit');
      assert.equal(await statusSays(page, endedByQ), endedByQ);
    });
  }

  // The suite's own waits: each ends in the time it is given, saying what it
  // waited for, so that a page that stops drawing fails a case, not the run.
  test('a wait for a frame that never comes fails in the time given, saying what it waited for',
       async () => {
    const broken = await serveSite(0, { before: countingFrames, without: ['index.wasm'] });
    try {
      errors = [];
      const started = performance.now();
      await assert.rejects(openPage(browser(), broken.url, {
        firstFrame: 2000, before: (opened) => { page = opened; } }),
      { message: 'waited 2 s for the page\'s first frame and its buttons to work' });
      assert.ok(performance.now() - started < 10000, 'the wait went on past its time');
    } finally {
      await broken.close();
    }
  });

  test('a wait for the frames to stop while it animates fails in the time given, saying so', async () => {
    ({ page, errors } = await openPage(browser(), site.url));
    await assert.rejects(settledFrames(page, 1000), /^Error: waited 1 s for the frames to stop; \d+ drawn, and still drawing$/);
  });

  test('says in plain words that the program could not be loaded', async () => {
    const broken = await serveSite(0, { before: countingFrames, without: ['index.wasm'] });
    try {
      ({ page, errors } = await openPage(browser(), broken.url, { firstFrame: false }));
      const words = 'The figure could not be loaded. Check the connection and reload the page.';
      assert.equal(await statusSays(page, words, 10000), words);
      // The browser's console has the missing file and the runtime's abort;
      // nothing else is an error.
      errors = errors.filter((error) => !/404|Aborted\(/.test(error));
    } finally {
      await broken.close();
    }
  });

  test('with JavaScript off, says what it needs', async () => {
    ({ page, errors } = await openPage(browser(), site.url, {
      firstFrame: false, before: (p) => p.setJavaScriptEnabled(false) }));
    const text = await page.evaluate(() => document.querySelector('main').innerText);
    assert.match(text, /needs JavaScript\. Turn JavaScript on for this page and reload it/);
    assert.equal(await page.$eval('#status', (s) => s.textContent), '');
  });
});

// Without WebGL, in each browser, the page says so rather than failing.
// Chromium keeps WebGL in workers when told to disable it (--disable-webgl,
// --disable-3d-apis); with neither a GPU nor its software renderer, it has none.
const chromiumWithoutRenderer = { ...chromium, launch: { ...chromium.launch, args: [] } };
for (const { name, setup, options } of [
  { name: 'Chromium', setup: chromiumWithoutRenderer,
    options: { args: ['--disable-gpu', '--disable-software-rasterizer'] } },
  { name: 'Firefox', setup: firefox, options: { prefs: { 'webgl.disabled': true } } },
]) {
  test(`${name} without WebGL: the page says so in plain words`, async () => {
    const browser = await launchBrowser(setup, { folder: folder.folder, ...options });
    try {
      const { page, errors } = await openPage(browser.browser, site.url, { firstFrame: false });
      const words = 'This browser cannot show the figure: WebGL, which it is drawn with, is turned ' +
                    'off or not available here.';
      assert.equal(await statusSays(page, words, 10000), words);
      assert.equal(await framesDrawn(page), 0);
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
    }
  });
}

// Asked for less motion, in each browser: by the media feature puppeteer
// emulates in Chromium, by the setting that stands for the system's in Firefox.
for (const { name, setup, options, before: beforeOpening } of [
  { name: 'Chromium', setup: chromium, options: {},
    before: (page) => page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]) },
  { name: 'Firefox', setup: firefox, options: { prefs: { 'ui.prefersReducedMotion': 1 } } },
]) {
  test(`${name} asked for less motion: draws the first frame and waits, saying how to start it`,
       async () => {
    const browser = await launchBrowser(setup, { folder: folder.folder, ...options });
    try {
      const { page, errors } = await openPage(browser.browser, site.url, { before: beforeOpening });
      const words = 'Paused, as this device asks for less motion. Press Pause or a to start it; ' +
                    'Step or space draws one frame.';
      assert.equal(await statusSays(page, words), words);
      await sleep(500);
      assert.equal(await framesDrawn(page), 1, 'drew more than the first frame');
      assert.equal(await page.$eval('#pause', (b) => b.getAttribute('aria-pressed')), 'true');
      // The first frame's ball is on the bottom edge, half of it out of the
      // picture, where the checks of the border and the ball do not apply.
      const { faults: found, ball } = checkPicture(await screenshot(page), ['colours'],
                                                   { folder: folder.folder });
      assert.equal(found, '');
      assert.ok(ball?.area > 300, 'no ball');
      await press(page, expected.pauseKey);
      assert.equal(await statusSays(page, 'Running.'), 'Running.');
      await sleep(300);
      assert.ok(await framesDrawn(page) > 5, '"a" did not start it');
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
    }
  });
}
