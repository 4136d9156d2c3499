// The site as an app, in real browsers: Chromium finds its pages
// installable; its service worker keeps every file of the site, the pages
// start and run from it with the server gone, a new build takes over whole
// once no page of the old one is open, and cross-origin isolation holds
// through it; and a server without the worker serves the site as before.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before } from 'node:test';
import { keptBy, writeWorker, workerName } from '../../web/precache.mjs';
import { pages } from '../../web/words.mjs';
import {
  chromium, countingFrames, drawsPast, firefox, framesDrawn, inOwnBrowser, openPage, privateFolder,
  serveSite, suite, test, waitFor, watchPage, within,
} from './support.mjs';
import { siteDir } from './site.mjs';

let folder;
before(() => {
  folder = privateFolder();
});
after(() => folder?.remove());

// A name that the browsers are told is this machine's.
const elsewhere = 'quorvane.test';

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// The files the worker is to keep: every file of the site but itself.
const siteFiles = (dir) => fs.readdirSync(dir).filter((name) => name !== workerName).sort();

// A build of the site in the private folder: the built one copied, with the
// frame counter ahead of its workers' scripts (countingFrames) and `added`
// at the end of the files it names, and its service worker written again
// for it as the build writes it; gives the folder and the build's name.
let builds = 0;
function buildOf(added = {}) {
  const dir = path.join(folder.folder, `site-${++builds}`);
  fs.cpSync(siteDir, dir, { recursive: true });
  for (const [name, text] of Object.entries(countingFrames)) {
    fs.writeFileSync(path.join(dir, name), text + fs.readFileSync(path.join(dir, name), 'utf8'));
  }
  for (const [name, text] of Object.entries(added)) fs.appendFileSync(path.join(dir, name), text);
  writeWorker(dir);
  return { dir, name: keptBy(dir).build };
}

// Each case has a browser of its own, so that no worker or cache of another
// case's site, served on a port used again, is there.
function withBrowser(setup, body, options = {}) {
  return inOwnBrowser({ setup, ...options }, setup, fs.mkdtempSync(path.join(folder.folder, 'browser-')), body);
}

// Waits until the site's service worker has kept the site and is the one
// that serves it: gives the caches of the origin by name.
async function kept(page) {
  await waitFor(page, 'the service worker to keep the site and take it over', async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return registration?.active?.state === 'activated';
  }, { timeout: 30000, seen: registrationStates });
  return page.evaluate(() => caches.keys());
}
// Run in the page: the state of each worker of the site's registration.
async function registrationStates() {
  const registration = await navigator.serviceWorker.getRegistration();
  return registration ? ['installing', 'waiting', 'active'].map((which) => `${which}: ${registration[which]?.state}`)
    : 'no registration';
}

// What the page is given for each file named: the header `x-build` the
// server it came from sent, and the SHA-256 of its bytes; fetched by the
// page, as it fetches what it loads, through the worker.
const served = (page, names) => within(30000, `the page to fetch ${names.length} files`, page.evaluate(
  async (names) => Object.fromEntries(await Promise.all(names.map(async (name) => {
    const response = await fetch(name);
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', await response.arrayBuffer()));
    return [name, { build: response.headers.get('x-build'),
                    sha256: Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('') }];
  }))), names));

// What a page served from build `build` of `dir` must be given for each file.
const servedFrom = (dir, build) => Object.fromEntries(siteFiles(dir).map((name) =>
  [name, { build, sha256: sha256(fs.readFileSync(path.join(dir, name))) }]));

// A server of a build's folder at one address, and later of another's in
// its place; every file with the header `x-build` that names the build.
async function oneAddress(dir, build) {
  let site = await serveSite(0, { folder: dir, headers: { 'x-build': build } });
  const { port } = new URL(site.url);
  return {
    url: site.url,
    replace: async (dir, build) => {
      await site.close();
      site = await serveSite(Number(port), { folder: dir, headers: { 'x-build': build } });
    },
    close: () => site.close(),
  };
}
// What a new build changes: a file's end.
const anotherBuild = { 'words.js': '\n// Another build.\n' };

// Opens one of the site's pages, `program` or `learner`, and waits for it to
// run: frames advance, and on the learner's page the frame's numbers show.
async function running(browser, url, which) {
  const opened = await openPage(browser, url + pages[which].href);
  await shownRunning(opened.page, which);
  return opened;
}
async function shownRunning(page, which) {
  await drawsPast(page, (await framesDrawn(page)) + 5, `${pages[which].name} to run`);
  if (which === 'learner') {
    await waitFor(page, 'the learner\'s page to show a frame\'s numbers', () =>
      /^Frame \d+: .*\d/.test(document.getElementById('frame-words').textContent),
    { seen: () => document.getElementById('frame-words').textContent });
  }
}
// Reloads a page and waits for it to run again.
async function reloaded(page, which) {
  await page.reload();
  await within(30000, `${pages[which].name} to start again`, page.waitForFunction(
    () => window.quorvaneFrames.length > 0 && !document.getElementById('step').disabled, { timeout: 0 }));
  await shownRunning(page, which);
}

suite('Chromium', () => {
  test('finds every page of the site installable, its manifest whole', () => withBrowser(chromium, async (browser) => {
    const site = await serveSite(0);
    try {
      for (const { href } of Object.values(pages)) {
        const page = await browser.newPage();
        const errors = watchPage(page);
        await page.goto(site.url + href);
        const session = await page.createCDPSession();
        const manifest = await session.send('Page.getAppManifest');
        assert.deepEqual(manifest.errors, [], `${href}: the manifest's errors`);
        assert.equal(manifest.url, `${site.url}manifest.webmanifest`);
        // The report waits for the manifest and its icons to load.
        const { installabilityErrors } = await within(30000, `Chromium's installability report on ${href}`,
                                                      session.send('Page.getInstallabilityErrors'));
        assert.deepEqual(installabilityErrors, [], `${href}: Chromium's installability errors`);
        assert.deepEqual(errors, [], `${href}: the page reported errors`);
        await page.close();
      }
    } finally {
      await site.close();
    }
  }));
});

for (const setup of [chromium, firefox]) {
  suite(setup.launch.browser === 'chrome' ? 'Chromium, the site kept' : 'Firefox, the site kept', () => {
    test('keeps every file of the site, with the bytes the build made, in one cache', () => withBrowser(setup, async (browser) => {
      const site = await serveSite(0);
      try {
        const page = await browser.newPage();
        const errors = watchPage(page);
        await page.goto(site.url);
        const caches = await kept(page);
        assert.equal(caches.length, 1, `the caches: ${caches}`);
        const inCache = await page.evaluate(async (name) => {
          const requests = await (await caches.open(name)).keys();
          return requests.map((request) => new URL(request.url).pathname.slice(1)).sort();
        }, caches[0]);
        assert.deepEqual(inCache, siteFiles(siteDir));
        const build = fs.readFileSync(path.join(siteDir, workerName), 'utf8').match(/"build": "(\w+)"/)[1];
        assert.ok(caches[0].endsWith(build), `the cache ${caches[0]} is named by the build ${build}`);
        // Opened again, the page is the worker's, and with the server gone
        // it is given every file from the cache, as the server sent it.
        await page.reload();
        await waitFor(page, 'the page to be served by the worker', () => navigator.serviceWorker.controller !== null);
        await site.close();
        assert.deepEqual(await served(page, inCache), servedFrom(siteDir, null));
        assert.deepEqual(errors, []);
      } finally {
        await site.close();
      }
    }));

    for (const first of ['program', 'learner']) {
      test(`both pages start and run offline after one visit to ${pages[first].name.toLowerCase()}`,
           () => withBrowser(setup, async (browser) => {
             const site = await serveSite(0, { folder: buildOf().dir });
             try {
               const { page, errors } = await running(browser, site.url, first);
               await kept(page);
               await site.close();
               await reloaded(page, first);
               // The other page in a tab of its own, as a user opens it: a
               // page left for another while it loads (its icon, say) has
               // Firefox say that the load the worker was serving failed.
               const other = await running(browser, site.url, first === 'program' ? 'learner' : 'program');
               assert.deepEqual([...errors, ...other.errors], []);
             } finally {
               await site.close();
             }
           }));
    }

    test('a new build takes over whole once no page of the old one is open', () => withBrowser(setup, async (browser) => {
      const old = buildOf();
      const next = buildOf(anotherBuild);
      assert.notEqual(old.name, next.name);
      const site = await oneAddress(old.dir, 'old');
      try {
        const { page, errors } = await running(browser, site.url, 'program');
        await kept(page);

        // The new build on the same server; the page opened again, served
        // by the old build's worker, finds the new one, as a page of the
        // site starting its worker does.
        await site.replace(next.dir, 'next');
        await reloaded(page, 'program');
        assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), 'not served by the worker');
        await waitFor(page, 'the new build\'s worker to keep it and wait', async () =>
          (await navigator.serviceWorker.getRegistration()).waiting?.state === 'installed',
        { timeout: 30000, seen: registrationStates });
        // The open page, opened again, still gets every file of the old build.
        assert.deepEqual(await served(page, siteFiles(old.dir)), servedFrom(old.dir, 'old'));
        await drawsPast(page, (await framesDrawn(page)) + 5, 'the old build to run on');
        assert.deepEqual(errors, []);
        await page.close();

        // With the old page closed and the server gone, a page opened is the
        // new build's, every file of it, and the old build's cache is gone.
        await site.close();
        const opened = await running(browser, site.url, 'program');
        assert.deepEqual(await served(opened.page, siteFiles(next.dir)), servedFrom(next.dir, 'next'));
        const caches = await opened.page.evaluate(() => caches.keys());
        assert.deepEqual(caches.map((name) => name.split(' ').pop()), [next.name]);
        assert.deepEqual(opened.errors, []);
      } finally {
        await site.close();
      }
    }));

    test('a server caught with a mix of two builds: none of it is kept, the installed build stays',
         () => withBrowser(setup, async (browser) => {
           const old = buildOf();
           // The next build's files as they come, the one it changed still the old build's.
           const mixed = buildOf(anotherBuild);
           for (const name of Object.keys(anotherBuild)) {
             fs.copyFileSync(path.join(old.dir, name), path.join(mixed.dir, name));
           }
           const site = await oneAddress(old.dir, 'old');
           try {
             const { page, errors } = await running(browser, site.url, 'program');
             await kept(page);
             await site.replace(mixed.dir, 'mixed');
             // The worker the open page's check for a new build finds, to
             // the end of its install.
             const installed = await within(30000, 'the mixed build\'s worker to end its install', page.evaluate(async () => {
               const registration = await navigator.serviceWorker.getRegistration();
               await registration.update();
               const worker = registration.installing;
               if (!worker) return 'none installing';
               const done = () => worker.state === 'redundant' || worker.state === 'installed';
               if (!done()) await new Promise((resolve) => worker.addEventListener('statechange', () => done() && resolve()));
               return worker.state;
             }));
             assert.equal(installed, 'redundant');
             const caches = await page.evaluate(() => caches.keys());
             assert.deepEqual(caches.map((name) => name.split(' ').pop()), [old.name]);
             await site.close();
             await reloaded(page, 'program');
             assert.deepEqual(await served(page, siteFiles(old.dir)), servedFrom(old.dir, 'old'));
             assert.deepEqual(errors, []);
           } finally {
             await site.close();
           }
         }));

    test('served cross-origin isolated, stays so when the worker serves it, offline too',
         () => withBrowser(setup, async (browser) => {
           const site = await serveSite(0, { folder: buildOf().dir, isolated: true });
           try {
             const { page, errors } = await running(browser, site.url, 'program');
             await kept(page);
             const seen = [];
             for (const server of ['up', 'gone']) {
               if (server === 'gone') await site.close();
               const opened = await running(browser, site.url, 'program');
               assert.deepEqual(await opened.page.evaluate(() => ({ served: navigator.serviceWorker.controller !== null,
                                                                    isolated: window.crossOriginIsolated })),
                                { served: true, isolated: true }, `the server ${server}`);
               seen.push(...opened.errors);
             }
             assert.deepEqual([...errors, ...seen], []);
           } finally {
             await site.close();
           }
         }));

    // A name of another machine's, so not a secure context, where browsers
    // give a page no service worker: as a site is served over plain HTTP.
    test('served over plain HTTP from elsewhere, where there is no worker, works as before',
         () => withBrowser(setup, async (browser) => {
           const site = await serveSite(0, { folder: buildOf().dir });
           const url = site.url.replace('127.0.0.1', elsewhere);
           try {
             for (const which of ['program', 'learner']) {
               const { page, errors } = await running(browser, url, which);
               assert.deepEqual(await page.evaluate(() => ({ secure: window.isSecureContext,
                                                             workers: 'serviceWorker' in navigator })),
                                { secure: false, workers: false });
               await reloaded(page, which);
               assert.deepEqual(errors, []);
               await page.close();
             }
           } finally {
             await site.close();
           }
         }, setup.launch.browser === 'chrome' ? { args: [`--host-resolver-rules=MAP ${elsewhere} 127.0.0.1`] }
           : { prefs: { 'network.dns.localDomains': elsewhere } }));
  });
}
