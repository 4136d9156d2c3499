// how-it-works.html's live figures in real browsers: each starts only once
// it is on screen and pauses once it leaves, runs frame after frame, its
// controls change it, and the numbers it shows are its paragraph's and the
// program's to the last digit; asked for less motion it waits paused; and
// where JavaScript or WebGL is missing the document's pictures show, with no
// empty box for a figure.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  axeViolations, browserForSuite, caseTimeout, expected, inOwnBrowser, noScripts, otherUsers, privateFolder,
  serveSite, setups, showLiveFigure, suite, test, waitFor, watchPage,
} from './support.mjs';

caseTimeout(300000);

let site;
let folder;
before(async () => {
  folder = privateFolder();
  site = await serveSite(0);
});
after(async () => {
  await site?.close();
  folder?.remove();
});

// The figures, by the kind doc-page.mjs names them for.
const kinds = ['view-box', 'samples', 'ball', 'pace', 'closing'];

// The program's numbers, worked out here from tests/expected.env as the
// program works them: samples by repeated addition from a phase reached by
// as many additions, the point through the projection and the viewport.
const step = expected.phaseStep;
function phaseOf(frame) {
  let phase = 0;
  for (let i = 1; i < frame; i++) phase += step;
  return phase;
}
function samplesAt(frame) {
  const phase = phaseOf(frame);
  const samples = [];
  let s = phase;
  for (let i = 0; i < expected.traceSamples; i++) {
    samples.push({ s, direct: phase + i * step });
    s += step;
  }
  return { phase, samples, ballS: s - step };
}
const bits = new DataView(new ArrayBuffer(8));
function ordered(value) {
  bits.setFloat64(0, value);
  const n = bits.getBigInt64(0);
  return n < 0n ? -(n & 0x7fffffffffffffffn) : n;
}
const ulps = (a, b) => Math.abs(Number(ordered(a) - ordered(b)));
function pixelOf(s) {
  const x = expected.halfWidth * Math.cos(expected.frequencyX * s);
  const y = expected.halfHeight * Math.sin(expected.frequencyY * s);
  return { x, y, across: (x / expected.halfWidth + 1) * expected.windowWidth / 2,
           down: expected.windowHeight - (y / expected.halfHeight + 1) * expected.windowHeight / 2 };
}

// Each figure's states: the controls set (frame, sample, freqX, freqY), the
// words the figure must then show, the same numbers as its paragraph words
// them, and the program's, worked out here.
const states = {
  'view-box': [{
    set: { frame: 51, sample: 0 },
    paragraph: ['1.1346', '0.4234', '410.8', '206.1'],
    program: () => {
      const s = samplesAt(51).samples[0].s;
      const at = pixelOf(s);
      return [`s = ${s}.`, `In units (${at.x.toFixed(4)}, ${at.y.toFixed(4)})`,
              `across = ${at.across.toFixed(1)}, down = ${at.down.toFixed(1)}.`];
    },
    live: ['Frame 51, sample 0: s = 1.0000000000000004.', 'In units (1.1346, 0.4234)',
           'across = 410.8, down = 206.1.'],
  }, {
    set: { sample: 1 },
    program: () => [`Frame 51, sample 1: s = ${samplesAt(51).samples[1].s}.`],
    live: ['Frame 51, sample 1: s = 1.0200000000000005.'],
  }],
  samples: [{
    set: { frame: 51 },
    paragraph: ['frame 51\'s phase', 'is 1.0000000000000004'],
    program: () => [`phase ${phaseOf(51)};`],
    live: ['Frame 51: phase 1.0000000000000004;'],
  }, {
    set: { frame: 1 },
    paragraph: ['over the 80 samples of frame 1', 'up to 5 units in the last place (ulps), at sample 48'],
    program: () => {
      const found = samplesAt(1).samples.map(({ s, direct }) => ulps(s, direct));
      const most = Math.max(...found);
      return [`up to ${most} ulps, at sample ${found.indexOf(most)}.`];
    },
    live: ['Frame 1: phase 0;', 'up to 5 ulps, at sample 48.'],
  }],
  ball: [{
    set: { frame: 121 },
    paragraph: ['phase 2.4000000000000017', 's = 3.980000000000003', 's is 3.9800000000000026',
                'one unit in the last place apart'],
    program: () => {
      const { phase, samples, ballS } = samplesAt(121);
      const last = samples[samples.length - 1].s;
      return [`phase ${phase}.`, `s = ${last}, the ball's s = ${ballS}: ${ulps(last, ballS)} ulp apart.`];
    },
    live: ['Frame 121: phase 2.4000000000000017.',
           'The newest sample\'s s = 3.980000000000003, the ball\'s s = 3.9800000000000026: 1 ulp apart.'],
  }],
  closing: [{
    set: { freqX: 4 },
    paragraph: ['open arc from (4, -3) to (4, 3) and back, each way in pi'],
    program: () => [`about ${(2 * Math.PI).toFixed(1)}: ${(2 * Math.PI / step).toFixed(2)} frames.`],
    live: ['4 : 3 is 4 : 3 in lowest terms.', 'The period: s = 2π, about 6.3: 314.16 frames.',
           '4 is even: an open arc, traced out and back, each way in π.'],
  }, {
    set: { freqX: 5, freqY: 3.1 },
    paragraph: ['20 pi, about 62.8', '3141.59... frames', 'the ratio is 50 : 31, and 50 is even',
                'traced out over 10 pi'],
    program: () => [`about ${(20 * Math.PI).toFixed(1)}: ${(20 * Math.PI / step).toFixed(2)} frames.`],
    live: ['5 : 3.1 is 50 : 31 in lowest terms.', 'The period: s = 20π, about 62.8: 3141.59 frames.',
           '50 is even: an open arc, traced out and back, each way in 10π.'],
  }],
};

const figure = (kind) => `#live-${kind}`;
const dataOf = (page, kind) => page.$eval(figure(kind), (element) => ({ ...element.dataset }));
const numbersOf = (page, kind) => page.$eval(`${figure(kind)} output`, (output) => output.textContent);

// Opens how-it-works.html at its top, with the figures watched, and the
// addresses of the workers' scripts asked for so far.
async function openArticle(browser, { before: beforeOpening } = {}) {
  const page = await browser.newPage();
  const errors = watchPage(page);
  const asked = [];
  page.on('request', (request) => asked.push(new URL(request.url()).pathname));
  if (beforeOpening) await beforeOpening(page);
  await page.goto(`${site.url}how-it-works.html`);
  return { page, errors, asked };
}

// Each figure told whether it is on screen, once its module watches them.
const watching = (page) => waitFor(page, 'the figures watched and told whether they are on screen',
  (kinds) => document.body.dataset.live === 'watching' &&
    kinds.every((kind) => document.getElementById(`live-${kind}`).dataset.onScreen !== undefined),
  { arg: kinds, seen: () => document.body.dataset.live });

const bringOn = showLiveFigure;

// Waits until a figure has drawn `count` frames more than `from`, and gives
// how many it has.
async function framesPast(page, kind, from, count = 10) {
  return waitFor(page, `#live-${kind} to draw ${count} frames past ${from}`,
                 ({ kind, goal }) => Number(document.getElementById(`live-${kind}`).dataset.frames) >= goal &&
                   Number(document.getElementById(`live-${kind}`).dataset.frames),
                 { arg: { kind, goal: from + count }, timeout: 30000,
                   seen: ({ kind }) => ({ ...document.getElementById(`live-${kind}`).dataset }) });
}

// Sets a figure's controls, each as a reader types it and leaves the field.
async function setControls(page, kind, values) {
  for (const [name, value] of Object.entries(values)) {
    await page.$eval(`${figure(kind)} [data-control="${name}"]`, (input, value) => {
      input.value = String(value);
      input.dispatchEvent(new Event('change', { bubbles: true }));
    }, value);
  }
}

// Waits until a figure's numbers have the words given, paused at `frame`
// if one is given, and gives them.
async function numbersSay(page, kind, words, frame) {
  await waitFor(page, `#live-${kind} to say ${JSON.stringify(words)}${frame ? `, paused at frame ${frame}` : ''}`,
                ({ kind, words, frame }) => {
                  const element = document.getElementById(`live-${kind}`);
                  const shown = element.querySelector('output').textContent;
                  return words.every((part) => shown.includes(part)) && (!frame ||
                    (element.dataset.running === 'false' && element.dataset.frame === String(frame)));
                },
                { arg: { kind, words, frame }, timeout: 15000,
                  seen: ({ kind }) => ({ ...document.getElementById(`live-${kind}`).dataset,
                                         shown: document.querySelector(`#live-${kind} output`).textContent }) });
  return numbersOf(page, kind);
}

// The text from the heading before a figure to the figure: its paragraphs,
// as the document words them.
const paragraphOf = (page, kind) => page.$eval(figure(kind), (element) => {
  const texts = [];
  for (let node = element.previousElementSibling; node && !/^H[1-6]$/.test(node.tagName);
    node = node.previousElementSibling) texts.unshift(node.textContent);
  if (element.parentElement.tagName === 'DETAILS') texts.unshift(element.parentElement.textContent);
  return texts.join('\n');
});

for (const setup of setups) {
  suite(`how-it-works' live figures in ${setup.name}`, () => {
    const browser = browserForSuite(setup, () => folder.folder);

    test('each starts only once on screen, runs frame after frame, and pauses once off it', async () => {
      const { page, errors, asked } = await openArticle(browser());
      await watching(page);
      const before = await page.$$eval('figure.live', (figures) => figures.map((element) =>
        ({ onScreen: element.dataset.onScreen, frames: element.dataset.frames ?? null })));
      assert.deepEqual(before, kinds.map(() => ({ onScreen: 'false', frames: null })),
                       'a figure ran before it was on screen');
      assert.deepEqual(asked.filter((name) => name.endsWith('learn-figure.js')), [],
                       'a figure\'s worker started before it was on screen');
      let left = null;
      for (const kind of kinds) {
        await bringOn(page, kind);
        const first = await framesPast(page, kind, 0);
        const firstFrame = Number((await dataOf(page, kind)).frame);
        // Frame after frame: the frame shown moves on with the frames drawn.
        await framesPast(page, kind, first);
        assert.ok(Number((await dataOf(page, kind)).frame) > firstFrame, `#live-${kind}'s frame stood still`);
        if (left) {
          // The figure left behind paused before this one drew its frames.
          const { running, frames } = await dataOf(page, left.kind);
          assert.equal(running, 'false', `#live-${left.kind} still runs off screen`);
          assert.equal(Number(frames), left.frames, `#live-${left.kind} drew frames off screen`);
        }
        left = { kind };
        // Scrolled away, it is told it is off screen and pauses.
        await page.evaluate(() => window.scrollTo(0, 0));
        await waitFor(page, `#live-${kind} paused off screen`,
                      (kind) => document.getElementById(`live-${kind}`).dataset.running === 'false',
                      { arg: kind, seen: (kind) => ({ ...document.getElementById(`live-${kind}`).dataset }) });
        left.frames = Number((await dataOf(page, kind)).frames);
      }
      assert.equal(asked.filter((name) => name.endsWith('learn-figure.js')).length, kinds.length);
      // Every figure shown by now, each paused where it was left.
      assert.deepEqual(await axeViolations(page), []);
      assert.deepEqual(errors, []);
      await page.close();
    });

    test('its controls change it, and its numbers are its paragraph\'s and the program\'s', async () => {
      const { page, errors } = await openArticle(browser());
      await watching(page);
      for (const kind of Object.keys(states)) {
        await bringOn(page, kind);
        await framesPast(page, kind, 0, 1);
        const paragraph = (await paragraphOf(page, kind)).replace(/\s+/g, ' ');
        for (const state of states[kind]) {
          await setControls(page, kind, state.set);
          const shown = await numbersSay(page, kind, state.live, state.set.frame);
          for (const words of state.program()) {
            assert.ok(shown.includes(words), `#live-${kind} shows "${shown}", not the program's "${words}"`);
          }
          for (const words of state.paragraph ?? []) {
            assert.ok(paragraph.includes(words.replace(/\s+/g, ' ')),
                      `#live-${kind}'s paragraph does not say "${words}"`);
          }
        }
      }
      // The figure is drawn with the values set: its first point is the
      // curve's at its phase, with freqY 3.1.
      const { phase, first } = await waitFor(page, 'the 5 : 3.1 figure drawn', () => {
        const data = document.getElementById('live-closing').dataset;
        const [x, y] = data.first.split(',').map(Number);
        const phase = Number(data.phase);
        return Math.abs(y - 3 * Math.sin(3.1 * phase)) < 1e-9 && { phase, first: [x, y] };
      }, { seen: () => ({ ...document.getElementById('live-closing').dataset }) });
      assert.ok(Math.abs(first[0] - expected.halfWidth * Math.cos(5 * phase)) < 1e-9);
      assert.deepEqual(await axeViolations(page), []);
      assert.deepEqual(errors, []);
      await page.close();
    });
  });
}

// Other users' browsers: asked for less motion, without WebGL, without
// JavaScript.

// The document's pictures all shown, each fetched as it comes on screen,
// and no figure's box. Asked by page.evaluate alone, each look a task of
// its own: Firefox with its scripts off answers no other way, nor runs a
// wait in the page.
async function picturesOnly(page) {
  const count = await page.evaluate(() => document.querySelectorAll('main img').length);
  assert.ok(count >= 6, `only ${count} pictures`);
  for (let i = 0; i < count; i++) {
    const look = () => page.evaluate((i) => {
      const picture = document.querySelectorAll('main img')[i];
      picture.scrollIntoView();
      return { src: picture.getAttribute('src'), shown: picture.complete && picture.naturalWidth > 0 &&
               picture.getBoundingClientRect().height > 0 };
    }, i);
    let seen = await look();
    for (const end = Date.now() + 10000; !seen.shown && Date.now() < end;) {
      await sleep(20);
      seen = await look();
    }
    assert.ok(seen.shown, `waited 10 s for ${seen.src} to show`);
  }
  const boxes = await page.evaluate(() => [...document.querySelectorAll('figure.live')]
    .map((element) => element.getBoundingClientRect().height));
  assert.deepEqual(boxes, kinds.map(() => 0), 'a figure\'s box shows');
}

for (const { name, setup, lessMotion, noWebGL } of otherUsers) {
  const noScript = noScripts[name];
  suite(`how-it-works' live figures as other users have them, in ${name}`, () => {
    const inBrowser = (options, use) => inOwnBrowser(options, setup, folder.folder, use);

    test('asked for less motion, each waits paused at its paragraph\'s state until Resume', async () => {
      await inBrowser({ prefs: lessMotion.prefs }, async (browser) => {
        const { page, errors } = await openArticle(browser, { before: lessMotion.before });
        await watching(page);
        await bringOn(page, 'samples');
        assert.match(await numbersSay(page, 'samples', ['Frame 51: phase 1.0000000000000004;']), /^Frame 51:/);
        const pause = `${figure('samples')} [data-control="pause"]`;
        await waitFor(page, 'Resume offered', (pause) => {
          const button = document.querySelector(pause);
          return !button.disabled && button.textContent === 'Resume' &&
            button.getAttribute('aria-pressed') === 'true';
        }, { arg: pause, seen: (pause) => document.querySelector(pause).outerHTML });
        assert.equal((await dataOf(page, 'samples')).frames, '1', 'it drew more than its one frame');
        await page.click(pause);
        await framesPast(page, 'samples', 1);
        assert.deepEqual(errors, []);
      });
    });

    test('without WebGL, shows the pictures and no figure', async () => {
      await inBrowser(noWebGL, async (browser) => {
        const { page, errors } = await openArticle(browser);
        await watching(page);
        for (const kind of kinds) {
          await bringOn(page, kind);
          await waitFor(page, `#live-${kind} stopped for want of WebGL`,
                        (kind) => document.getElementById(`live-${kind}`).dataset.stopped === 'true',
                        { arg: kind, timeout: 30000, seen: (kind) => ({ ...document.getElementById(`live-${kind}`).dataset }) });
        }
        await picturesOnly(page);
        assert.deepEqual(await axeViolations(page), []);
        assert.deepEqual(errors.filter((error) => error.startsWith('page error')), []);
      });
    });

    test('without JavaScript, shows the pictures and no figure', async () => {
      await inBrowser({ prefs: noScript.prefs }, async (browser) => {
        const page = await browser.newPage();
        await noScript.before?.(page);
        // goto waits for the load, every picture with it.
        await page.goto(`${site.url}how-it-works.html`);
        await picturesOnly(page);
      });
    });
  });
}
