// The web page in real browsers: Chromium on its own software renderer and
// on ANGLE over Mesa's llvmpipe, and Firefox on llvmpipe. Keys and the
// pointer come through each browser's own input, as a user's do.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  borderFault, countingFrames, countOtherColours, desktopPicture, differences, figureFault, findBall,
  framesDrawn, launchBrowser, openPage, press, privateFolder, screenshot, serveSite,
  settledFrames, setups, startXvfb, statusSays, timerDelay, title, windowSize,
} from './support.mjs';

let site;
let xvfb;
let folder;
before(async () => {
  folder = privateFolder();
  site = await serveSite(0, { before: countingFrames });
  xvfb = await startXvfb();
});
after(async () => {
  await site?.close();
  await xvfb?.stop();
  folder?.remove();
});

for (const setup of setups) {
  describe(setup.name, () => {
    let browser;
    let page;
    let errors;
    before(async () => {
      browser = await launchBrowser(setup, { display: setup.needsDisplay ? xvfb.display : undefined,
                                             folder: folder.folder });
    });
    after(async () => browser?.close());
    beforeEach(async () => {
      ({ page, errors } = await openPage(browser.browser, site.url));
    });
    afterEach(async () => {
      await page?.close();
      assert.deepEqual(errors, [], 'the page reported errors');
    });

    // Pauses the animation and steps it until the whole ball is clear of the
    // edges, where it can be measured; the count of frames drawn and the picture.
    async function pauseClearOfEdges() {
      await press(page, 'a');
      let frames = await settledFrames(page);
      let picture = await screenshot(page);
      while (!findBall(picture).clearOfEdges) {
        await press(page, ' ');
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

    test('shows the border, the trace and the ball where the frame count puts them', async () => {
      const { frames, picture } = await pauseClearOfEdges();
      assert.equal(countOtherColours(picture), 0, 'pixels of no colour of the figure');
      assert.equal(borderFault(picture), '');
      assert.equal(figureFault(picture, frames), '');
      const ball = findBall(picture);
      // 0.2 units at 80 pixels a unit: a 16-sided disc of radius 16 pixels.
      assert.ok(Math.abs(ball.right - ball.left + 1 - 32) <= 2, `ball ${ball.right - ball.left + 1} wide`);
      assert.ok(Math.abs(ball.area - 784) <= 60, `ball of ${ball.area} pixels`);
    });

    test('keeps to the four colours at twice the pixel density', async () => {
      await page.setViewport({ width: 800, height: 700, deviceScaleFactor: 2 });
      await press(page, 'a');
      await settledFrames(page);
      const picture = await screenshot(page);
      assert.deepEqual([picture.width, picture.height], [1280, 960]);
      assert.equal(countOtherColours(picture), 0, 'pixels of no colour of the figure');
    });

    test('"a" freezes it, space draws one frame one step on, "a" resumes', async () => {
      const { frames, picture } = await pauseClearOfEdges();
      await sleep(500);
      assert.equal(await framesDrawn(page), frames, 'drew while paused');
      assert.equal(differences(await screenshot(page), picture).count, 0, 'the picture changed');

      await press(page, ' ');
      assert.equal(await settledFrames(page), frames + 1, 'a space drew other than one frame');
      assert.equal(figureFault(await screenshot(page), frames + 1), '');

      await press(page, 'a');
      await sleep(500);
      assert.ok(await framesDrawn(page) > frames + 5, 'did not resume');
    });

    test('keys reach it only while it has the focus, as the characters typed', async () => {
      // Caps Lock's "A" is not "a".
      await press(page, 'A');
      let count = await framesDrawn(page);
      await sleep(300);
      assert.ok(await framesDrawn(page) > count, '"A" paused it');

      // Tab moves the focus on, and an "a" typed elsewhere is not the figure's.
      await page.evaluate(() => document.body.append(document.createElement('input')));
      await press(page, 'Tab');
      assert.equal(await page.evaluate(() => document.activeElement.tagName), 'INPUT');
      await page.keyboard.type('a');
      assert.equal(await page.$eval('input', (input) => input.value), 'a');
      count = await framesDrawn(page);
      await sleep(300);
      assert.ok(await framesDrawn(page) > count, 'an "a" typed in a field paused it');

      // A click gives the canvas the focus back, and its keys again.
      await page.click('canvas');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
      await press(page, 'a');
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
      assert.equal(differences(await screenshot(page), picture).count, 0, 'the picture changed');
    });

    test('"q" stops it, keeps the last picture and says how it ended', async () => {
      await press(page, 'a');
      await settledFrames(page);
      const last = await screenshot(page);
      await page.keyboard.press('q');
      assert.equal(await statusSays(page, 'Quorvane ended with status -1.'),
                   'Quorvane ended with status -1.');
      const count = await framesDrawn(page);
      for (const key of [' ', 'a']) await press(page, key);
      await page.click('canvas');
      await sleep(500);
      assert.equal(await framesDrawn(page), count, 'drew after it ended');
      assert.equal(differences(await screenshot(page), last).count, 0, 'the picture changed');
    });

    test('shows the desktop program\'s picture at the same frame', async (t) => {
      const frames = 120;
      await press(page, 'a');
      let drawn = await settledFrames(page);
      assert.ok(drawn <= frames, `${drawn} frames drawn before the pause`);
      for (; drawn < frames; drawn++) await press(page, ' ');
      assert.equal(await settledFrames(page), frames);
      const picture = await screenshot(page);
      const desktop = desktopPicture(frames, folder.folder);
      const difference = differences(picture, desktop);
      if (setup.matchesDesktop) {
        assert.equal(difference.text, `0 of ${picture.pixels.length} pixels differ`);
      } else {
        t.diagnostic(`at frame ${frames}: ${difference.text}`);
      }
      assert.equal(figureFault(picture, frames), '');
    });
  });
}
