// The web page in real browsers: Chromium on its own software renderer and
// on ANGLE over Mesa's llvmpipe, and Firefox on llvmpipe. Keys and the
// pointer come through each browser's own input, as a user's do.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { KnownDevices } from 'puppeteer-core';
import {
  axeViolations, browserForSuite as browserOf, checkPicture, chromium, countingFrames, desktopPicture,
  drawsPast, expected, framesDrawn, keyName, keys, launchBrowser, openPage, otherUsers, press, privateFolder,
  screenshot, serveSite, setups, statusSays, suite, taken, test, timerDelay, title, viewport, waitFor,
  windowSize,
} from './support.mjs';

// Each case fails after two minutes rather than hanging (caseTimeout); the
// longest takes about ten seconds. A failed one leaves its evidence.
// What the page says once the quit key has ended the program: the status the program
// gives, of which its parent sees the low byte, exitStatusOfQ.
const endedByQ = `Quorvane ended with status ${(expected.exitStatusOfQ << 24) >> 24}.`;
// The keys as the page's words name them, and as the cases' names do.
const [stepName, pauseName, quitName] = [keys.step, keys.pause, keys.quit].map(keyName);
const quoted = (key) => (key === ' ' ? 'space' : `"${key}"`);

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
  afterEach(async () => {
    const { page, errors } = current();
    await page?.close();
    assert.deepEqual(errors, [], 'the page reported errors');
  });
  return browserOf(setup, () => folder.folder);
}

for (const setup of setups) {
  suite(setup.name, () => {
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
      let frames = await press(page, expected.pauseKey);
      let picture = await screenshot(page);
      for (let steps = 0; faults(picture, ['ball']) !== ''; steps++) {
        assert.ok(steps < 100, `the ball was not clear of the edges after ${steps} steps`);
        frames = await press(page, expected.stepKey);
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
      const named = Object.values(keys).map(keyName);
      const words = await page.evaluate(() => ({
        shown: [...document.querySelectorAll('kbd')].map((kbd) => kbd.textContent),
        label: document.getElementById('canvas').getAttribute('aria-label'),
      }));
      assert.deepEqual(words.shown, named);
      assert.match(words.label, new RegExp(`${stepName} steps .*, ${pauseName} pauses .*, ${quitName} quits`));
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
      await page.setViewport({ ...viewport, deviceScaleFactor: 2 });
      await press(page, expected.pauseKey);
      const { faults: found, size } = checkPicture(await screenshot(page), ['colours'],
                                                   { folder: folder.folder });
      assert.deepEqual(size, { width: 2 * windowSize.width, height: 2 * windowSize.height });
      assert.equal(found, '');
    });

    test(`${quoted(keys.pause)} freezes it, ${quoted(keys.step)} draws one frame one step on, ` +
         `${quoted(keys.pause)} resumes`, async () => {
      const { frames, picture } = await pauseClearOfEdges();
      assert.equal(faults(await screenshot(page), ['same=paused'], { paused: picture }), '');

      // The space's frame is drawn as its key is taken: any other frame
      // since the pause, or with the space, shows in the count then.
      assert.equal(await press(page, expected.stepKey), frames + 1,
                   'drew while paused, or a space drew other than one frame');
      const stepped = await screenshot(page);
      assert.equal(faults(stepped, [`frame=${frames + 1}`]), '');
      assert.equal(faults(picture, ['stepped=next'], { next: stepped }), '');

      assert.equal(await press(page, expected.pauseKey), frames + 1, 'drew after the space\'s frame');
      await drawsPast(page, frames + 5, 'it to resume');
    });

    test('keys reach it only while it has the focus, as the characters typed', async () => {
      // Caps Lock's pause key is another character: once it is taken, frames
      // still come.
      const capital = expected.pauseKey.toUpperCase();
      await drawsPast(page, await press(page, capital), `frames after "${capital}"`);

      // Tab moves the focus on, to the first button, which shows it, and the
      // pause key typed elsewhere is not the figure's.
      await page.keyboard.press('Tab');
      await waitFor(page, 'Tab to move the focus to the Step button',
                    () => document.activeElement.id === 'step', { seen: () => document.activeElement.id });
      assert.deepEqual(await page.evaluate(() => {
        const { id } = document.activeElement;
        const { outlineStyle, outlineWidth } = getComputedStyle(document.activeElement);
        return { id, outline: outlineStyle !== 'none' && parseFloat(outlineWidth) >= 2 };
      }), { id: 'step', outline: true });
      await page.evaluate(() => document.querySelector('main').append(document.createElement('input')));
      await page.focus('input');
      await page.keyboard.type(expected.pauseKey);
      await waitFor(page, `the field to hold "${expected.pauseKey}"`,
                    (key) => document.querySelector('input').value === key,
                    { arg: expected.pauseKey, seen: () => document.querySelector('input').value });

      // A click gives the canvas the focus back, and its keys again. The
      // program takes the click after anything the page sent before it: had
      // the pause key reached it, no frame would follow.
      const clicked = await taken(page, () => page.click('canvas'), { what: 'the click', input: 'button', count: 2 });
      await drawsPast(page, clicked, `frames after a click that followed a "${expected.pauseKey}" typed in a field`);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
      const paused = await press(page, expected.pauseKey);
      await waitFor(page, `the Pause button to show the program paused after "${expected.pauseKey}"`,
                    () => document.getElementById('pause').getAttribute('aria-pressed') === 'true');
      assert.equal(await press(page, expected.stepKey), paused + 1, `"${expected.pauseKey}" did not pause it after a click`);
    });

    test('clicks and drags draw nothing', async () => {
      const { frames, picture } = await pauseClearOfEdges();
      const box = await (await page.$('canvas')).boundingBox();
      await page.mouse.click(box.x + 100, box.y + 100);
      await page.mouse.click(box.x + 300, box.y + 200, { button: 'right' });
      await page.mouse.move(box.x + 50, box.y + 50);
      await page.mouse.down();
      await page.mouse.move(box.x + 400, box.y + 300, { steps: 10 });
      // Taken with the last button, let go out of the canvas, the six
      // presses and releases and what was dragged between show in the count.
      const afterPointer = await taken(page, async () => {
        await page.mouse.move(box.x + 700, box.y + 300, { steps: 5 }); // out of the canvas
        await page.mouse.up();
      }, { what: 'the pointer\'s buttons', input: 'button', count: 1 });
      assert.equal(afterPointer, frames, 'the pointer drew frames');
      assert.equal(faults(await screenshot(page), ['same=before'], { before: picture }), '');
    });

    test(`${quoted(keys.quit)} stops it, keeps the last picture and says how it ended`, async () => {
      const paused = await press(page, expected.pauseKey);
      const last = await screenshot(page);
      await page.keyboard.press(expected.quitKey);
      assert.equal(await statusSays(page, endedByQ), endedByQ);
      // The worker's word that the program ended comes after every frame it
      // drew; keys and a click after that reach no program, which has ended
      // and whose worker the page has ended.
      const ended = await waitFor(page, 'the worker\'s word that the program ended',
                                  () => window.quorvaneTold.find((t) => t.told === 'ended')?.frames);
      assert.equal(ended, paused, 'drew between its pause and its end');
      for (const key of [expected.stepKey, expected.pauseKey]) await page.keyboard.press(key);
      await page.click('canvas');
      assert.equal(await framesDrawn(page), ended, 'drew after it ended');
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

      const click = (button) => taken(page, () => page.click(`#${button}`), { what: `a click on ${button}` });
      const frames = await click('pause');
      assert.equal(await status('Paused.'), 'Paused.');
      assert.equal(await pressed(), 'true');

      for (const step of [1, 2]) {
        assert.equal(await click('step'), frames + step, 'drew while paused, or a step drew other than one frame');
        assert.equal(await status('One step.'), 'One step.');
      }

      assert.equal(await click('pause'), frames + 2, 'drew after the steps\' frames');
      assert.equal(await status('Running.'), 'Running.');
      assert.equal(await pressed(), 'false');
      await drawsPast(page, frames + 7, 'it to resume');

      await page.click('#quit');
      assert.equal(await status(endedByQ), endedByQ);
      // The keys' buttons; the full-screen one still leaves full screen.
      assert.deepEqual(await page.$$eval('#step, #pause, #quit', (all) => all.map((b) => b.disabled)),
                       [true, true, true]);
    });

    test('says in plain words when the browser takes its WebGL away', async () => {
      await page.evaluate(() => new BroadcastChannel('quorvane-frames').postMessage('lose context'));
      const words = 'The browser took the figure\'s drawing away (WebGL context lost). Reload the ' +
                    'page to start again.';
      assert.equal(await statusSays(page, words), words);
      // The page ends the worker then (terminate()), but the browser stops
      // its thread a little later, and nothing tells the page when: the only
      // sign of it is that frames stop. So this wait alone is one of time,
      // for the frames to hold still 300 ms, within 10 s.
      let count = await framesDrawn(page);
      for (const started = performance.now(); ;) {
        await sleep(300);
        const now = await framesDrawn(page);
        if (now === count) break;
        assert.ok(performance.now() - started < 10000,
                  `waited 10 s for the frames to stop after the context was lost; ${now} drawn, and still drawing`);
        count = now;
      }
    });

    test('axe-core finds nothing to mend on it', async () => {
      assert.deepEqual(await axeViolations(page), []);
    });

    test('shows the desktop program\'s picture at the same frame', async (t) => {
      const frames = 120;
      let drawn = await press(page, expected.pauseKey);
      assert.ok(drawn <= frames, `${drawn} frames drawn before the pause`);
      while (drawn < frames) drawn = await press(page, expected.stepKey);
      assert.equal(drawn, frames);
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
suite('Chromium on SwiftShader, as other users have it', () => {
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

      const tap = (button) => taken(page, () => page.tap(`#${button}`), { what: `a tap on ${button}` });
      const frames = await tap('pause');
      assert.equal(await statusSays(page, 'Paused.'), 'Paused.');
      assert.equal(scaledFaults(await screenshot(page)), '', `frame ${frames}`);

      assert.equal(await tap('step'), frames + 1, 'drew while paused, or a tap on Step drew other than one frame');
      assert.equal(await statusSays(page, 'One step.'), 'One step.');
      assert.equal(scaledFaults(await screenshot(page)), '', `frame ${frames + 1}`);
      assert.equal(await tap('pause'), frames + 1, 'drew after the step\'s frame');
      assert.equal(await statusSays(page, 'Running.'), 'Running.');
      await drawsPast(page, frames + 5, 'it to resume');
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

  test('a wait for an input the program never takes fails in the time given, saying so', async () => {
    ({ page, errors } = await openPage(browser(), site.url));
    // Shift is no character: the page passes nothing on.
    await assert.rejects(taken(page, () => page.keyboard.press('Shift'), { what: 'Shift', timeout: 1000 }),
                         /^Error: waited 1 s for the program to take Shift \(\{"told":\[\],"shownTaken":0\}\)$/);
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
for (const { name, noWebGL: { setup, ...options } } of otherUsers) {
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

// Asked for less motion, in each browser.
for (const { name, setup, lessMotion: { before: beforeOpening, ...options } } of otherUsers) {
  test(`${name} asked for less motion: draws the first frame and waits, saying how to start it`,
       async () => {
    const browser = await launchBrowser(setup, { folder: folder.folder, ...options });
    try {
      const { page, errors } = await openPage(browser.browser, site.url, { before: beforeOpening });
      const words = `Paused, as this device asks for less motion. Press Pause or ${pauseName} to start it; ` +
                    `Step or ${stepName} draws one frame.`;
      assert.equal(await statusSays(page, words), words);
      assert.equal(await page.$eval('#pause', (b) => b.getAttribute('aria-pressed')), 'true');
      // The first frame's ball is on the bottom edge, half of it out of the
      // picture, where the checks of the border and the ball do not apply.
      const { faults: found, ball } = checkPicture(await screenshot(page), ['colours'],
                                                   { folder: folder.folder });
      assert.equal(found, '');
      assert.ok(ball?.area > 300, 'no ball');
      // However long it waited, nothing but the first frame was drawn until
      // the pause key was taken.
      assert.equal(await press(page, expected.pauseKey), 1, 'drew more than the first frame');
      assert.equal(await statusSays(page, 'Running.'), 'Running.');
      await drawsPast(page, 5, `"${expected.pauseKey}" to start it`);
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
    }
  });
}
