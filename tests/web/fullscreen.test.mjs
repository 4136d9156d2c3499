// Both pages full screen, in Chromium and Firefox, on screens of chosen
// sizes: entered and left by the button and by Esc, the keys and buttons
// working there, and the picture judged by the picture checks at the scale
// it is shown.
//
// Each browser is started headless with a screen of the size a case needs,
// which full screen then fills: Chromium's from --screen-info (its window
// size is not the screen's), Firefox's from MOZ_HEADLESS_WIDTH and
// MOZ_HEADLESS_HEIGHT; the page is left unemulated (no viewport), which
// would otherwise hold it at the emulated size.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import {
  checkPicture, chromium, countingFrames, expected, firefox, inOwnBrowser, keys, launchBrowser, openPage,
  otherUsers, press, privateFolder, screenshot, serveSite, statusSays, suite, taken, test, waitFor, watchPage, windowSize, within,
} from './support.mjs';
import { fullScreen } from '../../web/words.mjs';

let site;
let folder;
before(async () => {
  folder = privateFolder();
  site = await serveSite(0, { before: countingFrames });
});
after(async () => {
  await site?.close();
  folder?.remove();
});

// The screens, in device pixels, with the device pixels to a CSS pixel, and
// what each must show: the whole scale and the picture's place in device
// pixels, or, for a screen smaller than the window, the picture as large
// as fits ('fit').
const { width, height } = windowSize;
const screens = [
  { name: 'twice the window', screen: [2 * width, 2 * height], ratio: 1, scale: 2, at: [0, 0] },
  { name: '1920 x 1080', screen: [1920, 1080], ratio: 1, scale: 2,
    at: [(1920 - 2 * width) / 2, (1080 - 2 * height) / 2] },
  { name: '1920 x 1080 at 2 device pixels a CSS pixel', screen: [1920, 1080], ratio: 2, scale: 2,
    at: [(1920 - 2 * width) / 2, (1080 - 2 * height) / 2] },
  { name: 'smaller than the window', screen: [600, 400], ratio: 1, scale: 'fit',
    shown: [400 * width / height, 400], at: [(600 - 400 * width / height) / 2, 0] },
];

// A browser whose screen is `screen` device pixels, `ratio` to a CSS pixel:
// both take the screen's size in device pixels. `prefs` are Firefox's
// besides.
function screenBrowser(browser, [across, down], ratio, { prefs = {} } = {}) {
  if (browser === chromium) {
    return launchBrowser(chromium, { folder: folder.folder, viewport: null,
                                     args: [`--screen-info={${across}x${down} devicePixelRatio=${ratio}}`] });
  }
  return launchBrowser(firefox, { folder: folder.folder, viewport: null,
                                  env: { MOZ_HEADLESS_WIDTH: String(across), MOZ_HEADLESS_HEIGHT: String(down) },
                                  prefs: { 'layout.css.devPixelsPerPx': String(ratio), ...prefs } });
}

// Each page as the cases work it: opened paused, and stepped by its key or
// its Step button, each giving the frame shown once the step is.
const frameWords = (page) => page.$eval('#frame-words', (p) => Number(p.textContent.match(/^Frame (\d+):/)?.[1]));
const learnerStep = async (page, act, what) => {
  const before = await frameWords(page);
  await act();
  await waitFor(page, `${what} to show frame ${before + 1}`,
                (frame) => document.getElementById('frame-words').textContent.startsWith(`Frame ${frame}:`),
                { arg: before + 1, seen: () => document.getElementById('frame-words').textContent });
  return before + 1;
};
const pages = [
  { name: 'the program\'s page',
    open: async (browser) => {
      const { page, errors } = await openPage(browser, site.url);
      await press(page, expected.pauseKey);
      return { page, errors };
    },
    step: (page, act, what) => taken(page, act, { what }) },
  { name: 'the learner\'s page',
    open: async (browser) => {
      const page = await browser.newPage();
      const errors = watchPage(page);
      // An address that names a frame opens paused there.
      await page.goto(`${site.url}learn.html#frame=1`);
      await waitFor(page, 'the learner\'s page to show frame 1 and take input',
                    () => !document.getElementById('step').disabled &&
                      document.getElementById('frame-words').textContent.startsWith('Frame 1:'),
                    { timeout: 30000 });
      return { page, errors };
    },
    step: learnerStep },
];

// Where the picture is and how large, in device pixels; what is full screen,
// at what scale, and where the focus is.
const shownState = (page) => page.evaluate(() => {
  const canvas = document.getElementById('canvas');
  const box = canvas.getBoundingClientRect();
  const ratio = window.devicePixelRatio;
  return { full: document.fullscreenElement?.id ?? null, scale: document.getElementById('stage').dataset.scale ?? null,
           at: [box.left * ratio, box.top * ratio], size: [box.width * ratio, box.height * ratio],
           focus: document.activeElement.id, button: document.getElementById('full-screen').textContent };
});
// Waits for full screen to be entered (and placed) or left.
const fullScreenIs = (page, full, how) =>
  waitFor(page, `${how} to ${full ? 'enter' : 'leave'} full screen`,
          (full) => (document.fullscreenElement?.id === 'stage') === full &&
            ('scale' in document.getElementById('stage').dataset) === full,
          { arg: full, seen: () => ({ full: document.fullscreenElement?.id ?? null }) });

const near = (a, b) => a.every((value, i) => Math.abs(value - b[i]) <= 1);

for (const browser of [chromium, firefox]) {
  for (const { name: screenName, screen, ratio, scale, at, shown } of screens) {
    suite(`${browser.name}, full screen on a screen ${screenName}`, () => {
      let started;
      before(async () => {
        started = await screenBrowser(browser, screen, ratio);
      });
      after(async () => started?.close());

      for (const { name: pageName, open, step } of pages) {
        test(`${pageName}: the button and Esc enter and leave it, keys and buttons work there, ` +
             `the picture ${scale === 'fit' ? 'as large as fits' : `at ${scale} x ${scale}`}`, async () => {
          const { page, errors } = await open(started.browser);
          try {
            // As the page shows it, wherever the focus is, scrolled to the
            // button as a user pressing it has it.
            const asShown = async () => ({ ...await shownState(page), focus: undefined });
            await page.$eval('#full-screen', (button) => button.scrollIntoView({ block: 'center' }));
            const before = await asShown();
            assert.deepEqual([before.full, before.scale, before.button], [null, null, fullScreen.enter]);

            await page.click('#full-screen');
            await fullScreenIs(page, true, 'the button');
            const inFull = await shownState(page);
            const size = scale === 'fit' ? shown : [scale * width, scale * height];
            assert.equal(inFull.scale, String(scale));
            assert.ok(near(inFull.at, at) && near(inFull.size, size),
                      `the picture at ${inFull.at} sized ${inFull.size}, not at ${at} sized ${size}`);
            assert.equal(inFull.focus, 'canvas');
            assert.equal(inFull.button, fullScreen.leave);
            await statusSays(page, fullScreen.entered(scale === 'fit' ? 0 : scale));

            // Once the pointer is still, the controls fade off the picture.
            await waitFor(page, 'the controls to fade once the pointer is still',
                          () => document.getElementById('stage').classList.contains('idle'));
            // The keys: a step, a frame on, judged by the picture checks.
            let frame = await step(page, () => page.keyboard.press(keys.step), 'the step key');
            let picture = await screenshot(page);
            if (scale === 'fit') {
              const judged = checkPicture(picture, ['colours', 'border'], { folder: folder.folder, scaled: true });
              assert.equal(judged.faults, '');
              assert.ok(near([judged.size.width, judged.size.height], size), `the picture is ${judged.size.width} x ${judged.size.height}`);
            } else {
              // Stepped on until the ball is clear of the edges, where it
              // can be measured.
              for (let steps = 0; checkPicture(picture, ['ball'], { folder: folder.folder }).faults !== ''; steps++) {
                assert.ok(steps < 100, `the ball was not clear of the edges after ${steps} steps`);
                frame = await step(page, () => page.keyboard.press(keys.step), 'the step key');
                picture = await screenshot(page);
              }
              const judged = checkPicture(picture, ['colours', 'border', 'ball-size', `frame=${frame}`],
                                          { folder: folder.folder });
              assert.equal(judged.faults, '');
              assert.deepEqual(judged.size, { width: size[0], height: size[1] });
            }
            // The Step button, brought back by the pointer.
            assert.equal(await step(page, () => page.click('#step'), 'the Step button'), frame + 1);

            // Esc leaves, and the page is as it was.
            await page.focus('#canvas');
            await page.keyboard.press('Escape');
            await fullScreenIs(page, false, 'Esc');
            await statusSays(page, fullScreen.left);
            assert.deepEqual(await asShown(), before);

            // The button enters and, again, leaves; the status line's words
            // come once the page is scrolled back.
            await page.click('#full-screen');
            await fullScreenIs(page, true, 'the button');
            await statusSays(page, fullScreen.entered(scale === 'fit' ? 0 : scale));
            await page.click('#full-screen');
            await fullScreenIs(page, false, 'the button again');
            await statusSays(page, fullScreen.left);
            assert.deepEqual(await asShown(), before);
            assert.deepEqual(errors, []);
          } finally {
            await page.close();
          }
        });
      }
    });
  }
}

// Asked for less motion, the program's page stays paused full screen: the
// first frame, and the step's, alone.
for (const { name, setup, lessMotion: { before: beforeOpening, prefs } } of otherUsers) {
  test(`${name} asked for less motion: full screen, it stays paused, and the status line says so`, async () => {
    const started = await screenBrowser(setup, [2 * width, 2 * height], 1, { prefs });
    try {
      const { page, errors } = await openPage(started.browser, site.url, { before: beforeOpening });
      await page.click('#full-screen');
      await fullScreenIs(page, true, 'the button');
      await statusSays(page, fullScreen.entered(2));
      assert.equal(await press(page, keys.step), 2, 'drew more than the first frame and the step\'s');
      assert.equal(await page.$eval('#pause', (b) => b.getAttribute('aria-pressed')), 'true');
      await page.keyboard.press('Escape');
      await fullScreenIs(page, false, 'Esc');
      assert.deepEqual(errors, []);
    } finally {
      await started.close();
    }
  });
}

// Where the page may not go full screen (a frame not allowed it, as a
// browser without the Fullscreen API for elements), the button stays
// hidden and the rest works.
for (const setup of [chromium, firefox]) {
  test(`${setup.name}: in a frame not allowed full screen, both pages hide the button and run`,
       () => inOwnBrowser({ setup }, setup, folder.folder, async (browser) => {
    const page = await browser.newPage();
    const errors = watchPage(page);
    // A page of the site without a script of its own, made the frames' parent.
    await page.goto(`${site.url}how-it-works.html`);
    for (const address of ['index.html', 'learn.html']) {
      await page.evaluate((address) => {
        document.body.innerHTML = '';
        const frame = document.createElement('iframe');
        frame.setAttribute('allow', 'fullscreen \'none\'');
        frame.src = address;
        frame.width = 900;
        frame.height = 700;
        document.body.append(frame);
      }, address);
      const frame = await within(30000, `${address} in its frame`,
                                 page.waitForFrame((each) => each.url().endsWith(address), { timeout: 0 }));
      await within(30000, `${address} in its frame to take input`,
                   frame.waitForFunction(() => !document.getElementById('step').disabled, { timeout: 0, polling: 20 }));
      assert.deepEqual(await frame.evaluate(() => [document.fullscreenEnabled, document.getElementById('full-screen').hidden]),
                       [false, true], address);
    }
    assert.deepEqual(errors, []);
  }));
}
