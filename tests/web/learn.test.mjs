// The learner's page (learn.html) in real browsers: its figure is the
// program's at the same frame, its deep links show the numbers how-it-works
// states, its controls change the figure as the maths says and refuse what
// is out of bounds in words, and it is worked by keyboard and touch.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, afterEach, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { KnownDevices } from 'puppeteer-core';
import {
  axeViolations, browserForSuite, caseTimeout, checkPicture, chromium, desktopPicture, expected, firefox,
  inOwnBrowser, keyName, noScripts, otherUsers, privateFolder, screenshot, serveSite, setups, suite, test, waitFor,
  watchPage, windowSize,
} from './support.mjs';

// A case that opens a page for each of a table's rows, or saves three
// tours, takes a minute or two: each fails after ten minutes rather than
// hanging. A failed one leaves its evidence.
caseTimeout(600000);

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

let site;
let isolatedSite;
let folder;
before(async () => {
  folder = privateFolder();
  site = await serveSite(0);
  isolatedSite = await serveSite(0, { isolated: true });
});
after(async () => {
  await site?.close();
  await isolatedSite?.close();
  folder?.remove();
});

// Opens learn.html at a state, from the site served cross-origin isolated if
// asked, and waits until the figure takes input and has told the numbers of
// its first frame shown.
async function openLearner(browser, hash = '', { before: beforeOpening, isolated = false } = {}) {
  const page = await browser.newPage();
  const errors = watchPage(page);
  // Wide enough for the picture at the window's full size beside the numbers.
  await page.setViewport({ width: 2 * windowSize.width + 120, height: windowSize.height + 520 });
  if (beforeOpening) await beforeOpening(page);
  await page.goto(`${(isolated ? isolatedSite : site).url}learn.html${hash}`);
  const named = /(?:^#|&)frame=(\d+)(?:&|$)/.exec(hash);
  const first = named ? `Frame ${Number(named[1])}:` : 'Frame ';
  await page.waitForFunction((first) => !document.getElementById('step').disabled &&
                             document.getElementById('frame-words').textContent.startsWith(first),
                             { timeout: 30000 }, first)
    .catch((error) => {
      throw new Error(`waited 30 s for learn.html${hash} to be ready and show "${first}": ${error.message}`);
    });
  return { page, errors };
}

const text = (page, id) => page.$eval(`#${id}`, (element) => element.textContent);

// Waits until an element's words contain the given ones and gives them, or
// fails saying what they were instead.
async function wordsOf(page, id, words, timeout = 10000) {
  await waitFor(page, `#${id} to say "${words}"`,
                ({ id, words }) => document.getElementById(id).textContent.includes(words),
                { arg: { id, words }, timeout, seen: ({ id }) => document.getElementById(id).textContent });
  return text(page, id);
}

// Waits until the picture's marks show the given one: a sample, 'ball' or
// 'none'.
const markShown = (page, which, how) =>
  waitFor(page, `${how}: the mark of ${which} in place`, (which) => document.getElementById('marks').dataset.marked === which,
          { arg: which, seen: () => document.getElementById('marks').dataset.marked });

// The frame shown, as the page states it.
async function frameShown(page) {
  return Number((await text(page, 'frame-words')).match(/^Frame (\d+):/)[1]);
}

async function goTo(page, frame) {
  await page.$eval('#frame', (input, frame) => { input.value = String(frame); }, frame);
  await page.click('#go');
  assert.match(await wordsOf(page, 'frame-words', `Frame ${frame}:`), new RegExp(`^Frame ${frame}:`));
}

// Types values into the constants' fields and has them taken.
async function setConstants(page, values) {
  for (const [name, value] of Object.entries(values)) {
    await page.$eval(`#${name}`, (input, value) => {
      input.value = String(value);
      input.dispatchEvent(new Event('change', { bubbles: true }));
    }, value);
  }
}

// The table's rows, each cell as shown: sample, s, phase + i x step, ulps,
// x, y, across and down.
const tableRows = (page) => page.$$eval('#samples tbody tr', (rows) => rows.map((row) =>
  [...row.children].map((cell) => cell.textContent)));

// The points of the table's rows, in units.
const points = async (page) => (await tableRows(page)).map((row) => [Number(row[4]), Number(row[5])]);
const samePoints = (a, b) => a.length === b.length &&
  a.every(([x, y], i) => Math.abs(x - b[i][0]) < 2e-4 && Math.abs(y - b[i][1]) < 2e-4);

// The trace's pixels, as picture_check counts them while it judges the
// colours.
const blackPixels = (picture) => checkPicture(picture, ['colours'], { folder: folder.folder }).colours.black;

// Each link of how-it-works to the learner's page, and the words the page
// must then show, as the document states them.
const docLinks = {
  '#frame=51&sample=0': [['pipeline', '= 410.8'], ['pipeline', '= 206.1'],
                         ['pipeline', 'in units (1.1346, 0.4234)']],
  '#frame=1': [['ball-words', '(305.3, 479.9) in pixels']],
  '#frame=121&sample=ball': [['ball-words', 'is 3.9800000000000026, 1 ulp from the last sample\'s 3.980000000000003'],
                             ['pipeline', 'The ball, on sample 79, s = 3.9800000000000026: in units']],
  '#freqX=4': [['closing', '= 4 : 3, in lowest whole terms, so x and y come back together every s = 2π (6.2832)'],
                ['closing', '4 is even, so x(P/2 − s) = x(s) and y(P/2 − s) = y(s), with P/2 = π: the trace is ' +
                            'an open arc, from (4, -3) at s = π / 2 to (4, 3) at s = 3π / 2']],
  '#freqY=3.1': [['closing', '= 5 : 3.1 = 50 : 31 in lowest whole terms, so x and y come back together every ' +
                             's = 20π (62.8319), the period P: 3141.59 steps of 0.02.'],
                 ['closing', '50 is even'], ['closing', 'the trace is an open arc']],
  '#frame=618': [['frame-words', 'Frame 618: phase 12.339999999999826,']],
  '#traceSamples=300': [['frame-words', ', 300 samples,']],
};

const browserFor = (setup) => browserForSuite(setup, () => folder.folder);

for (const setup of setups) {
  suite(`The learner's page in ${setup.name}`, () => {
    const browser = browserFor(setup);
    let opened = null;
    afterEach(async () => {
      if (!opened) return;
      await opened.page.close();
      assert.deepEqual(opened.errors, [], 'the page reported errors');
      opened = null;
    });
    const open = async (hash, options) => (opened = await openLearner(browser(), hash, options));

    test('shows at frame n the desktop program\'s picture after n frames', async (t) => {
      // Frames are numbered from 1, the first, as the desktop's are: frame
      // n is drawn at a phase of n - 1 steps.
      const { page } = await open('#frame=120');
      assert.equal(await frameShown(page), 120);
      const picture = await screenshot(page);
      const desktop = desktopPicture(120, folder.folder);
      const found = checkPicture(picture, ['same=desktop'], { folder: folder.folder, others: { desktop } }).faults;
      if (setup.matchesDesktop) assert.equal(found, '');
      else t.diagnostic(`against the desktop: ${found || 'the same'}`);
      assert.equal(checkPicture(picture, ['frame=120'], { folder: folder.folder }).faults, '');
    });

    test('served cross-origin isolated, is so and shows frame n\'s picture', async () => {
      const { page } = await open('#frame=120', { isolated: true });
      assert.equal(await page.evaluate(() => window.crossOriginIsolated), true);
      assert.equal(checkPicture(await screenshot(page), ['frame=120'], { folder: folder.folder }).faults, '');
    });

    test('shows the numbers how-it-works states at each of its links here', async () => {
      const doc = fs.readFileSync(path.join(sourceDir, 'docs/how-it-works.md'), 'utf8');
      const linked = [...new Set([...doc.matchAll(/\]\(\.\.\/web\/learn\/learn\.html(#[^)]*)\)/g)]
        .map(([, hash]) => hash))];
      assert.deepEqual(linked.filter((hash) => !(hash in docLinks)), [],
                       'links of how-it-works this test has no numbers for');
      for (const hash of linked) {
        const { page, errors } = await openLearner(browser(), hash);
        try {
          for (const [id, words] of docLinks[hash]) {
            assert.ok((await wordsOf(page, id, words)).includes(words), `${hash}: #${id} lacks "${words}"`);
          }
          assert.equal(await text(page, 'message'), '', `${hash} was not taken whole`);
        } finally {
          await page.close();
        }
        assert.deepEqual(errors, []);
      }
    });

    test('shows no other frame\'s numbers on its way to the one the address names', async () => {
      // What the reader could read at each change of the words, from before
      // the page's own script runs.
      const record = () => {
        window.quorvaneSeen = [];
        const seen = () => {
          const words = (id) => document.getElementById(id)?.textContent ?? '';
          const first = document.querySelector('#samples tbody tr td');
          window.quorvaneSeen.push({ frame: words('frame-words'), ball: words('ball-words'),
                                     pipeline: words('pipeline'), status: words('status'),
                                     firstS: first ? first.textContent : '',
                                     rows: document.querySelectorAll('#samples tbody tr').length });
        };
        new MutationObserver(seen).observe(document, { subtree: true, childList: true, characterData: true });
      };
      for (const { hash, frame, samples, firstS, pipeline } of [
        { hash: '#frame=51&sample=0', frame: 51, samples: 80, firstS: '1.0000000000000004',
          pipeline: 'in units (1.1346, 0.4234)' },
        { hash: '#traceSamples=300&frame=4', frame: 4, samples: 300, firstS: '0.06' },
        { hash: '#freqX=4&frame=1&sample=2', frame: 1, samples: 80, firstS: '0',
          pipeline: 'Sample 2, s = 0.04: in units (3.9489' },
      ]) {
        const { page, errors } = await openLearner(browser(), hash, {
          before: (p) => p.evaluateOnNewDocument(record) });
        try {
          const seen = await page.evaluate(() => window.quorvaneSeen);
          const numbers = seen.filter((state) => state.frame.startsWith('Frame '));
          assert.ok(numbers.length > 0, `${hash}: no numbers seen`);
          for (const state of numbers) {
            assert.ok(state.frame.startsWith(`Frame ${frame}: `) && state.frame.includes(`, ${samples} samples,`),
                      `${hash}: showed "${state.frame}"`);
          }
          for (const state of seen.filter((s) => s.rows > 0)) {
            assert.equal(state.firstS, firstS, `${hash}: the table showed sample 0 at s = ${state.firstS}`);
            assert.equal(state.rows, samples, `${hash}: the table had ${state.rows} rows`);
          }
          if (pipeline) {
            const followed = seen.map((state) => state.pipeline).filter((words) => /^(Sample|The ball)/.test(words));
            assert.ok(followed.length > 0 && followed.every((words) => words.includes(pipeline)),
                      `${hash}: the pipeline followed ${JSON.stringify([...new Set(followed)])}`);
          }
          const statuses = [...new Set(seen.map((state) => state.status).filter(Boolean))];
          assert.ok(statuses.includes(`Going to frame ${frame}, by ${frame - 1} additions of the step…`),
                    `${hash}: said ${JSON.stringify(statuses)}`);
          assert.equal(await wordsOf(page, 'status', `Paused at frame ${frame}.`), `Paused at frame ${frame}.`);
          assert.deepEqual(statuses.filter((words) => /^Paused at frame/.test(words) &&
                                          words !== `Paused at frame ${frame}.`), [], `${hash}: said another frame`);
          assert.equal(page.url().split('#')[1], hash.slice(1));
        } finally {
          await page.close();
        }
        assert.deepEqual(errors, []);
      }
    });

    test('says whether the figure closes or turns back, and why, as the figure then does', async () => {
      // A step that divides the period into 300 frames: the figure comes
      // back 300 frames on, and not at half of them. A figure that turns
      // back, p even, runs its arc backwards from half the period on: frame
      // 72, from s = 71 steps to 150 (half the period), passes through frame
      // 1's 80 points in the reverse order; a closed loop does not.
      for (const { values, period, words } of [
        { values: { freqX: 5, freqY: 3 }, period: 2 * Math.PI,
          words: (step) => 'freqX : freqY = 5 : 3, in lowest whole terms, so x and y come back together every ' +
            `s = 2π (6.2832), the period P: 300.00 steps of ${step}. 5 is odd, so nothing turns back: the trace ` +
            'is a closed loop. x = ±4 is reached 5 times on each side edge, the loops stacked up the sides ' +
            '(freqX\'s term, 5), and y = ±3 3 times along the top and the bottom (freqY\'s, 3).' },
        { values: { freqX: 4, freqY: 3 }, period: 2 * Math.PI, words: () => '= 4 : 3, in lowest whole terms, so ' +
          'x and y come back together every s = 2π (6.2832), the period P: 300.00 steps' },
        { values: { freqX: 6, freqY: 3 }, period: 2 * Math.PI / 3,
          words: (step) => '= 6 : 3 = 2 : 1 in lowest whole terms, so x and y come back together every ' +
            `s = 2π / 3 (2.0944), the period P: 300.00 steps of ${step}. 2 is even, so x(P/2 − s) = x(s) and ` +
            'y(P/2 − s) = y(s), with P/2 = π / 3: the trace is an open arc, from (-4, 3) at s = π / 6 to ' +
            '(-4, -3) at s = π / 2, where x and y turn at once, and traced forward and back: no loops.' },
        { values: { freqX: 5, freqY: 3.1 }, period: 20 * Math.PI, words: () => '= 5 : 3.1 = 50 : 31 in lowest ' +
          'whole terms, so x and y come back together every s = 20π (62.8319), the period P: 300.00 steps' },
      ]) {
        const phaseStep = period / 300;
        const name = `${values.freqX} : ${values.freqY}`;
        const said = words(phaseStep);
        const { page, errors } = await openLearner(browser(), '#frame=1');
        try {
          await setConstants(page, { ...values, phaseStep });
          assert.ok((await wordsOf(page, 'closing', said)).includes(said), `${name}: ${await text(page, 'closing')}`);
          const retraces = (await text(page, 'closing')).includes('an open arc');
          // The step is set last: the numbers drawn with it are drawn with
          // all the values.
          await wordsOf(page, 'frame-words', `additions of ${phaseStep}.`);
          const start = await points(page);
          await goTo(page, 301);
          assert.ok(samePoints(await points(page), start), `${name}: the figure did not come back after 300 frames`);
          await goTo(page, 151);
          assert.ok(!samePoints(await points(page), start), `${name}: came back at half the period`);
          await goTo(page, 72);
          assert.equal(samePoints((await points(page)).reverse(), start), retraces,
                       `${name}: ${retraces ? 'said to turn back, did not' : 'said to close, turned back'}`);
        } finally {
          await page.close();
        }
        assert.deepEqual(errors, []);
      }
    });

    test('counts the loops as the figure draws them, and says where no frame here comes back', async () => {
      // One frame of 2000 samples over all but the last 2000th of the
      // period, the figure's own vertices: x's turns near +-4 up the sides
      // and y's near +-3 along the top and bottom, each counted once, the
      // last sample's neighbour being the first's.
      const { page } = await open('#frame=1');
      // Each step differs from the one before, so that the frame drawn with
      // it is known by it.
      for (const { freqX, freqY, p, q } of [{ freqX: 5, freqY: 3, p: 5, q: 3 }, { freqX: 10, freqY: 6, p: 5, q: 3 },
                                            { freqX: 3, freqY: 2, p: 3, q: 2 }]) {
        const phaseStep = 2 * Math.PI * p / freqX / 2000;
        await setConstants(page, { freqX, freqY, traceSamples: 2000, phaseStep });
        await wordsOf(page, 'frame-words', `, 2000 samples, from s = phase by 2000 additions of ${phaseStep}.`);
        const words = await text(page, 'closing');
        assert.match(words, new RegExp(`= ${p} : ${q}.* x = ±4 is reached ${p} times on each side edge.* ` +
                                       `y = ±3 ${q} times along the top and the bottom`), words);
        const drawn = await points(page);
        const turns = (axis, sign) => drawn.filter((point, i) => {
          const at = (j) => sign * drawn[(j + drawn.length) % drawn.length][axis];
          return at(i) > at(i - 1) && at(i) >= at(i + 1);
        }).length;
        assert.deepEqual([turns(0, 1), turns(0, -1), turns(1, 1), turns(1, -1)], [p, p, q, q],
                         `${freqX} : ${freqY}: the turns of x (right, left) and of y (top, bottom)`);
      }
      // A ratio whose lowest terms are this long comes back only far past the
      // last frame the page goes to.
      await setConstants(page, { freqX: 5, freqY: 3.14159265358979, traceSamples: 80, phaseStep: 0.02 });
      const words = 'freqX : freqY = 5 : 3.14159265358979 = 500000000000000 : 314159265358979 in lowest whole ' +
                    'terms, so x and y come back together every s = 200000000000000π (6.283e+14), the period P: ' +
                    '3.142e+16 steps of 0.02. That is far past frame 1000000, the last this page goes to: here the ' +
                    'trace never comes back on itself, neither closing nor turning back.';
      assert.equal(await wordsOf(page, 'closing', 'far past'), words);
    });

    test('gives the step\'s exact value and the ulps of phases and samples as how-it-works quotes them', async () => {
      const doc = fs.readFileSync(path.join(sourceDir, 'docs/how-it-works.md'), 'utf8').replace(/\s+/g, ' ');
      const quoted = (pattern) => {
        const found = pattern.exec(doc);
        assert.ok(found, `how-it-works no longer says ${pattern}`);
        return found.slice(1);
      };
      const [top, power, digits] = quoted(/the double nearest it is (\d+) \/ 2\^(\d+) = (0\.\d+)\.\.\./);
      const [mostFirst, atFirst] = quoted(/over the 80 samples of frame 1 they differ by up to (\d+) units in the last place \(ulps\), at sample (\d+)/);
      const [mostLater, atLater, laterFrame] = quoted(/by up to (\d+), at sample (\d+), as they do from frame (\d+)'s phase/);
      const [fiftiethPhase] = quoted(/frame 51's phase, fifty such additions from 0, is ([\d.]+) and not 1/);
      // The step as the page gives it: its fraction is the program's step
      // to the last bit, and its decimal that fraction exactly (top / 2^k x
      // 10^k is whole and its digits' number).
      const { page } = await open('#frame=1');
      const stepText = await text(page, 'step-words');
      const [, shownTop, shownPower, shownDecimal] =
        /the double nearest it, (\d+) \/ 2\^(\d+) = (0\.\d+) exactly\./.exec(stepText) ?? [];
      assert.ok(shownDecimal, stepText);
      assert.equal(Number(shownTop) / 2 ** Number(shownPower), expected.phaseStep);
      const decimals = shownDecimal.split('.')[1];
      assert.equal(BigInt(decimals) * 2n ** BigInt(shownPower), BigInt(shownTop) * 10n ** BigInt(decimals.length));
      assert.deepEqual([shownTop, shownPower], [top, power], 'the fraction how-it-works gives');
      assert.ok(shownDecimal.startsWith(digits), `how-it-works' ${digits}... is not the page's ${shownDecimal}`);
      // The ulps of each sample, most of them where how-it-works says.
      const mostUlps = async (frame) => {
        if (frame !== await frameShown(page)) await goTo(page, frame);
        const ulps = (await tableRows(page)).map((row) => Number(row[3]));
        const most = Math.max(...ulps);
        return [String(most), String(ulps.indexOf(most))];
      };
      assert.deepEqual(await mostUlps(1), [mostFirst, atFirst], 'frame 1');
      assert.deepEqual(await mostUlps(Number(laterFrame)), [mostLater, atLater], `frame ${laterFrame}`);
      // The table's repeated addition is the program's: sample 1's s is the
      // next frame's phase, as the figure reached it.
      const secondS = (await tableRows(page))[1][1];
      await page.focus('#canvas');
      await page.keyboard.press(expected.stepKey);
      assert.match(await wordsOf(page, 'frame-words', `Frame ${Number(laterFrame) + 1}:`),
                   new RegExp(`^Frame ${Number(laterFrame) + 1}: phase ${secondS.replace('.', '\\.')},`));
      // A phase's ulps from the same by one multiplication, where both are
      // between 1 and 2 and so 2^-52 apart for each ulp.
      await goTo(page, 51);
      const words = await text(page, 'frame-words');
      const [, phase, additions, ulps, atOnce] =
        /^Frame 51: phase ([\d.]+),.* Its phase, (\d+) additions of the step from 0, is (\d+) ulps from \2 × step worked out at once, ([\d.]+)\.$/
          .exec(words) ?? [];
      assert.ok(phase, words);
      assert.equal(phase, fiftiethPhase, 'the phase how-it-works gives');
      assert.equal(Number(additions), 50);
      assert.equal(Number(phase) - Number(atOnce), Number(ulps) * 2 ** -52, words);
      assert.equal(Number(atOnce), 50 * expected.phaseStep);
    });

    test('draws as many samples as asked, from 80 to 300', async () => {
      const { page } = await open('#frame=1');
      const eighty = blackPixels(await screenshot(page));
      assert.equal((await tableRows(page)).length, 80);
      await setConstants(page, { traceSamples: 300 });
      assert.match(await wordsOf(page, 'frame-words', ', 300 samples,'), /, 300 samples,/);
      assert.equal((await tableRows(page)).length, 300);
      // Five times the length of curve, more than twice the black pixels.
      assert.ok(blackPixels(await screenshot(page)) > 2 * eighty, 'the trace did not grow');
      assert.equal(page.url().split('#')[1], 'traceSamples=300&frame=1');
      await page.click('#reset');
      assert.match(await wordsOf(page, 'frame-words', ', 80 samples,'), /, 80 samples,/);
      assert.equal(await page.$eval('#traceSamples', (input) => input.value), '80');
    });

    test('refuses, in words, what is out of bounds or malformed', async () => {
      for (const [hash, words] of [
        ['#freqX=abc', 'Ignored in the address: freqX=abc (not a number). The page opened at the program\'s values for it.'],
        ['#traceSamples=1e9', 'Ignored in the address: traceSamples=1e9 (outside 2 to 2000).'],
        ['#frame=2.5&speed=3&toString=1', 'Ignored in the address: frame=2.5 (not a whole number); speed (no such ' +
                                          'setting); toString (no such setting).'],
        ['#sample=80', 'Ignored in the address: sample=80 (past the last sample, 79).'],
        ['#sample=-1', 'Ignored in the address: sample=-1 (before the first sample, 0).'],
        ['#sample=1.5&sample=x', 'Ignored in the address: sample=1.5 (not a whole number); sample=x (not a number).'],
        ['#freqX=-3&phaseStep=1e400&frame=1e400', 'Ignored in the address: freqX=-3 (outside 0.1 to 20); ' +
                                                   'phaseStep=1e400 (outside 0.001 to 0.5); frame=1e400 (outside 1 to 1000000).'],
        ['#=5&freqX&&', 'Ignored in the address: =5 (no name); freqX= (not a number).'],
        ['#freqX=<b>5</b>', 'Ignored in the address: freqX=<b>5</b> (not a number).'],
        ['#%E0%A4%A', 'Ignored in the address: %E0%A4%A (not valid percent-encoding). The page opened at the program\'s values for it.'],
        ['#frame=%E0%A4%A&freqX=%ZZ&%FF=1', 'Ignored in the address: frame=%E0%A4%A (not valid percent-encoding); ' +
                                            'freqX=%ZZ (not valid percent-encoding); %FF=1 (not valid percent-encoding).'],
      ]) {
        const { page, errors } = await openLearner(browser(), hash);
        try {
          assert.ok((await wordsOf(page, 'message', words)).includes(words), `${hash}: ${await text(page, 'message')}`);
          assert.equal(await page.$eval('#message', (message) => message.children.length), 0, `${hash}: markup shown`);
          assert.equal(await page.$eval('#freqX', (input) => input.value), '5');
          assert.equal(await page.$eval('#traceSamples', (input) => input.value), '80');
        } finally {
          await page.close();
        }
        assert.deepEqual(errors, []);
      }
      const { page } = await open('#frame=1');
      await setConstants(page, { freqX: 25, phaseStep: 0 });
      const refused = await wordsOf(page, 'refused', 'Not taken');
      assert.equal(refused, 'Not taken: freqX 25: outside 0.1 to 20; kept at 5. ' +
                            'phaseStep 0: outside 0.001 to 0.5; kept at 0.02.');
      assert.equal(await page.$eval('#freqX', (input) => input.getAttribute('aria-invalid')), 'true');
      // Frames are numbered from 1: there is no frame 0.
      await page.$eval('#frame', (input) => { input.value = '0'; });
      await page.click('#go');
      assert.equal(await wordsOf(page, 'frame-refused', 'not taken'),
                   'Frame 0 not taken: outside 1 to 1000000.');
      assert.equal(await frameShown(page), 1);
    });

    test(`is worked by its keys: ${keyName(expected.stepKey)} steps, ${keyName(expected.pauseKey)} pauses and ` +
         'resumes, arrows mark a sample', async () => {
      const { page } = await open('#frame=11');
      await page.focus('#canvas');
      await page.keyboard.press(expected.stepKey);
      assert.match(await wordsOf(page, 'frame-words', 'Frame 12:'), /^Frame 12:/);
      await page.keyboard.press('ArrowRight');
      await markShown(page, '0', 'ArrowRight');
      assert.equal(await page.$$eval('#samples tr.marked th', (cells) => cells.map((c) => c.textContent).join()), '0');
      assert.match(await text(page, 'pipeline'), /^Sample 0, s = 0\.21999999999999997:/);
      assert.match(await page.$eval('pre .marked', (line) => line.textContent),
                   /^\d+ +glVertex3d\(curveX\(s\), curveY\(s\), 0\.0\);$/);
      assert.equal(page.url().split('#')[1], 'frame=12&sample=0');
      await page.keyboard.press(expected.pauseKey);
      assert.equal(await wordsOf(page, 'status', 'Running.'), 'Running.');
      await waitFor(page, 'the figure to run on past frame 20', () => Number(document.getElementById('frame-words')
        .textContent.match(/^Frame (\d+)/)[1]) > 20, { seen: () => document.getElementById('frame-words').textContent });
      assert.match(await wordsOf(page, 'pace-words', 'The last frame: draw'),
                   /draw \d+\.\d\d ms \(blue\), sleep \d+\.\d\d ms \(orange\), spin \d+\.\d\d ms \(purple\)/);
      await page.keyboard.press(expected.pauseKey);
      assert.match(await wordsOf(page, 'status', 'Paused at frame'), /^Paused at frame \d+\.$/);
      // Going to a frame while running pauses there, and says so of that frame.
      await page.keyboard.press(expected.pauseKey);
      assert.equal(await wordsOf(page, 'status', 'Running.'), 'Running.');
      await goTo(page, 200);
      assert.equal(await wordsOf(page, 'status', 'Frame 200, reached'), 'Frame 200, reached by 199 additions of the step.');
      assert.equal(await page.$eval('#pause', (b) => b.getAttribute('aria-pressed')), 'true');
    });

    test('marks the ball with its sample, in the picture, the table and the code', async () => {
      const { page } = await open('#frame=30');
      // What is marked: the rows, the code's lines, and what the picture's
      // marks draw.
      const marks = () => page.evaluate(() => ({
        rows: [...document.querySelectorAll('#samples tr.marked th')].map((cell) => cell.textContent).join(),
        code: [...document.querySelectorAll('pre .marked')].map((line) => line.textContent.replace(/^\d+ +/, '')),
        ball: document.querySelectorAll('#marks .ball-mark').length === 1 &&
          document.getElementById('marks').textContent === 'the ball',
        rings: [...document.querySelectorAll('#marks circle')].map((ring) =>
          [Number(ring.getAttribute('cx')).toFixed(1), Number(ring.getAttribute('cy')).toFixed(1)].join()),
        ballWords: document.getElementById('ball-words').classList.contains('marked'),
      }));
      const ballRow = await page.$$eval('#ball-row td', (cells) => cells.map((cell) => cell.textContent));
      const [before, lastRow] = (await tableRows(page)).slice(78);
      assert.deepEqual([ballRow[3], ballRow[4]], [lastRow[4], lastRow[5]], 'the ball is not on the last sample');
      const sampleLine = 'glVertex3d(curveX(s), curveY(s), 0.0);';
      const ballLine = 'drawMarker(curveX(s), curveY(s), 0.0, markerRadius);';
      const withBall = { rows: '79,ball', code: [sampleLine, ballLine], ball: true,
                         rings: [[ballRow[5], ballRow[6]].join()], ballWords: true };
      const box = await page.$eval('#canvas', (canvas) => {
        const { left, top, width, height } = canvas.getBoundingClientRect();
        return { left, top, width, height };
      });
      // The picture's pixel as the page's point: the canvas is drawn at
      // its own size here, the window's.
      const at = (across, down) => [box.left + Number(across) * box.width / windowSize.width,
                                    box.top + Number(down) * box.height / windowSize.height];
      for (const { how, act, shown, marked } of [
        { how: 'the last sample\'s row focused', act: () => page.focus('#samples tbody tr:nth-child(80) button'),
          shown: '79', marked: withBall },
        { how: 'the ball\'s row focused', act: () => page.focus('#ball-row button'), shown: 'ball', marked: withBall },
        { how: 'the ball pointed at', act: () => page.mouse.move(...at(ballRow[5], ballRow[6])), shown: 'ball',
          marked: withBall },
        { how: 'the sample before it focused', act: () => page.focus('#samples tbody tr:nth-child(79) button'),
          shown: '78',
          marked: { rows: '78', code: [sampleLine], ball: false, rings: [[before[6], before[7]].join()],
                    ballWords: false } },
        // Nearer the ball's centre than the ball's size, it is the ball.
        { how: 'the sample pointed at', act: () => page.mouse.move(...at(lastRow[6], lastRow[7])),
          shown: 'ball', marked: withBall },
      ]) {
        await page.mouse.move(0, 0);
        await page.focus('#canvas');
        await page.keyboard.press('Escape');
        await markShown(page, 'none', `${how}: Escape before`);
        assert.equal((await marks()).rows, '', `${how}: still marked before`);
        await act();
        await markShown(page, shown, how);
        assert.deepEqual(await marks(), marked, how);
      }
      assert.match(await text(page, 'pipeline'), /^The ball, on sample 79, s = [\d.]+: in units/);
      assert.equal(page.url().split('#')[1], 'frame=30&sample=ball');
    });

    test('has no accessibility violation that axe finds', async () => {
      const { page } = await open('#frame=51&sample=0');
      assert.deepEqual(await axeViolations(page), []);
    });
  });
}

// The words a reader sees of the page (not what is hidden).
const seenWords = (page) => page.evaluate(() => document.querySelector('main').innerText);

// Phones as puppeteer emulates them in Chromium (two it describes, and the
// narrowest screen), and the narrowest screen with touch in Firefox, each
// worked by real taps.
const narrowest = { width: 320, height: 568, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
for (const { setup, screens } of [
  { setup: chromium, screens: [
    ['a Pixel 5', (p) => p.emulate(KnownDevices['Pixel 5'])],
    ['an iPhone 13', (p) => p.emulate(KnownDevices['iPhone 13'])],
    ['a phone 320 px wide', (p) => p.emulate({ userAgent: KnownDevices['iPhone 13'].userAgent, viewport: narrowest })],
  ] },
  { setup: firefox, screens: [['a touch screen 320 px wide', (p) => p.setViewport(narrowest)]] },
]) suite(`The learner's page on phones, in ${setup.name}`, () => {
  const browser = browserFor(setup);
  for (const [device, emulation] of screens) {
    test(`fits ${device} and is worked by taps`, async () => {
      const { page, errors } = await openLearner(browser(), '#frame=5', { before: emulation });
      try {
        await page.evaluate(() => {
          window.quorvanePointers = [];
          document.addEventListener('pointerdown', (event) => window.quorvanePointers.push(event.pointerType), true);
        });
        const layout = await page.evaluate(() => {
          const box = document.getElementById('canvas').getBoundingClientRect();
          return { scrollWidth: document.documentElement.scrollWidth, viewport: window.innerWidth,
                   left: box.left, right: box.right };
        });
        assert.ok(layout.scrollWidth <= layout.viewport, `the page is ${layout.scrollWidth} px wide`);
        assert.ok(layout.left >= 0 && layout.right <= layout.viewport,
                  `the picture runs from ${layout.left} to ${layout.right} px`);
        await page.tap('#step');
        assert.match(await wordsOf(page, 'frame-words', 'Frame 6:'), /^Frame 6:/);
        await page.tap('#samples tbody tr:nth-child(3) button');
        assert.match(await wordsOf(page, 'pipeline', 'Sample 2,'), /^Sample 2,/);
        await page.tap('#ball-row button');
        assert.match(await wordsOf(page, 'pipeline', 'The ball,'), /^The ball, on sample 79,/);
        await page.$eval('#frame', (input) => { input.value = ''; });
        await page.tap('#frame');
        await page.keyboard.type('40');
        await page.tap('#go');
        assert.match(await wordsOf(page, 'frame-words', 'Frame 40:'), /^Frame 40:/);
        await page.tap('#pause');
        assert.equal(await wordsOf(page, 'status', 'Running.'), 'Running.');
        await waitFor(page, 'the figure to run on past frame 40 after a tap on Resume',
                      () => /^Frame (4[1-9]|[5-9]\d|\d{3,})/.test(document.getElementById('frame-words').textContent),
                      { seen: () => document.getElementById('frame-words').textContent });
        await page.tap('#pause');
        assert.match(await wordsOf(page, 'status', 'Paused at frame'), /^Paused at frame \d+\.$/);
        assert.deepEqual([...new Set(await page.evaluate(() => window.quorvanePointers))], ['touch'],
                         'the taps were not touches');
        assert.deepEqual(await axeViolations(page), []);
      } finally {
        await page.close();
      }
      assert.deepEqual(errors, []);
    });
  }
});

// Other users' browsers, in Chromium and in Firefox (otherUsers): asked for
// less motion, without WebGL, and without JavaScript (which puppeteer turns
// off in Chromium, and Firefox's own setting there).
for (const { name, setup, lessMotion, noWebGL } of otherUsers) {
  const noScript = noScripts[name];
  suite(`The learner's page as other users have it, in ${name}`, () => {
    const inBrowser = (options, use) => inOwnBrowser(options, setup, folder.folder, use);

    test('asked for less motion, starts paused and says how to start it', async () => {
      await inBrowser({ prefs: lessMotion.prefs }, async (browser) => {
        const { page, errors } = await openLearner(browser, '', { before: lessMotion.before });
        const words = `Paused, as this device asks for less motion. Press Resume or ${keyName(expected.pauseKey)} ` +
                      `to start it; Step or ${keyName(expected.stepKey)} draws one frame.`;
        assert.equal(await wordsOf(page, 'status', words), words);
        assert.equal(await frameShown(page), 1);
        assert.equal(await page.$eval('#pause', (b) => b.getAttribute('aria-pressed')), 'true');
        // Values in the address do not start it either.
        const other = await openLearner(browser, '#freqX=4', { before: lessMotion.before });
        assert.equal(await wordsOf(other.page, 'status', words), words);
        assert.match(await text(other.page, 'closing'), /= 4 : 3, in lowest whole terms/);
        assert.equal(await frameShown(other.page), 1);
        await page.focus('#canvas');
        await page.keyboard.press(expected.pauseKey);
        assert.equal(await wordsOf(page, 'status', 'Running.'), 'Running.');
        assert.deepEqual(await axeViolations(page), []);
        assert.deepEqual([...errors, ...other.errors], []);
      });
    });

    test('without WebGL, says so in plain words and shows the code', async () => {
      await inBrowser(noWebGL, async (browser) => {
        const page = await browser.newPage();
        const told = watchPage(page);
        await page.goto(`${site.url}learn.html#frame=50`);
        const words = 'This browser cannot show the figure: WebGL, which it is drawn with, is turned ' +
                      'off or not available here.';
        assert.equal(await wordsOf(page, 'status', words), words);
        const seen = await seenWords(page);
        for (const gone of ['Save a tour', 'Go to frame', 'The numbers of the frame', 'The constants']) {
          assert.ok(!seen.includes(gone), `without WebGL the page still shows "${gone}"`);
        }
        assert.match(seen, /void displayFrame\(\) \{/, 'the code is not shown');
        assert.ok(await page.$eval('#step', (button) => button.disabled), 'Step is not disabled');
        assert.deepEqual(await axeViolations(page), []);
        assert.deepEqual(told.filter((error) => error.startsWith('page error')), []);
      });
    });

    test('without JavaScript, says in plain words what it needs and where to read instead', async () => {
      await inBrowser({ prefs: noScript.prefs }, async (browser) => {
        const page = await browser.newPage();
        await noScript.before?.(page);
        await page.goto(`${site.url}learn.html`);
        const seen = await seenWords(page);
        assert.match(seen, /needs JavaScript\. Turn\s+JavaScript on for this page and reload it, or read how it works,/);
        for (const gone of ['Save a tour', 'Go to frame', 'The numbers of the frame', 'The constants']) {
          assert.ok(!seen.includes(gone), `without JavaScript the page still shows "${gone}"`);
        }
        assert.ok(await page.$('a[href="how-it-works.html"]'), 'no link to how it works');
      });
    });
  });
}

// The tour's bytes once the page offers them, and the words of its link.
// The link counts the tours saved.
async function savedTour(page) {
  const before = await page.$eval('#tour-file', (link) => Number(link.dataset.saved ?? 0));
  await page.click('#tour');
  await waitFor(page, 'the tour to be saved and offered',
                (before) => Number(document.getElementById('tour-file').dataset.saved) > before &&
                  !document.getElementById('tour-file').hidden,
                { arg: before, timeout: 120000, seen: () => document.getElementById('status').textContent });
  const saved = await page.$eval('#tour-file', async (link) => ({
    words: link.textContent,
    bytes: Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer())) }));
  return { words: saved.words, bytes: Buffer.from(saved.bytes) };
}

for (const setup of [chromium, firefox]) {
  suite(`The learner's saved tour in ${setup.name}`, () => {
    const browser = browserFor(setup);

    test('is one whole tour, the same bytes each time for the same state', async () => {
      const { page, errors } = await openLearner(browser(), '#frame=7');
      try {
        const first = await savedTour(page);
        assert.match(first.words, /^Download the tour \(314 frames from frame 7, \d+ KiB\)$/);
        assert.equal(first.bytes.subarray(0, 6).toString('latin1'), 'GIF89a');
        assert.equal(first.bytes.readUInt16LE(6), windowSize.width);
        assert.equal(first.bytes.readUInt16LE(8), windowSize.height);
        const second = await savedTour(page);
        assert.ok(first.bytes.equals(second.bytes), 'the second tour differs from the first');
        assert.equal(await frameShown(page), 7, 'the tour moved the frame shown');
        // Other values, another tour: 4 : 3 has the same period, 2 pi, in as many frames.
        await setConstants(page, { freqX: 4 });
        const other = await savedTour(page);
        assert.match(other.words, /^Download the tour \(314 frames from frame 7,/);
        assert.ok(!first.bytes.equals(other.bytes), 'freqX 4 saved the same tour');
      } finally {
        await page.close();
      }
      assert.deepEqual(errors, []);
    });
  });
}
