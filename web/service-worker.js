// The site's service worker: it keeps every file of the site once a page of
// it has been opened, and serves them from there, so that the pages start
// and run with no server. The build writes it into the site with, ahead of
// this, `site`: every other file of the site by name with the SHA-256 of its
// bytes, and the build's name, a hash over those and this worker's own
// script (web/precache.mjs).
//
// Each build's files are one cache, named by the build, filled whole or not
// at all, with the bytes the build made: a server caught halfway through
// taking a new build, or one that changes a file on the way, fails the
// install, and the pages go on as before. A new build's worker waits, as
// workers do, until no page of the old one is open: a page gets every file
// from the build it started with. Once the new worker takes over it deletes
// the old build's cache. Other requests go to the server as they would
// without it.
'use strict';

const scope = new URL(self.registration.scope);
// The origin's caches are shared by every site on it: this one's are named
// by its scope.
const prefix = `quorvane ${scope.href} `;
const cacheName = prefix + site.build;

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// A file as the server gives it now, held to the build's bytes.
async function fetched(name) {
  const response = await fetch(new Request(name, { cache: 'reload' }));
  if (!response.ok) throw new Error(`${name}: the server answered ${response.status}`);
  const bytes = await response.arrayBuffer();
  if (await sha256(bytes) !== site.files[name]) {
    throw new Error(`${name}: the server has other bytes than build ${site.build}'s`);
  }
  // A new response, as one the server gave directly: a page cannot be given
  // a redirected one, which some servers give for an .html file.
  const { status, statusText, headers } = response;
  return new Response(bytes, { status, statusText, headers });
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const names = Object.keys(site.files);
    const responses = await Promise.all(names.map(fetched));
    const cache = await caches.open(cacheName);
    try {
      await Promise.all(names.map((name, i) => cache.put(name, responses[i])));
    } catch (error) {
      await caches.delete(cacheName);
      throw error;
    }
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const old = (await caches.keys()).filter((name) => name.startsWith(prefix) && name !== cacheName);
    await Promise.all(old.map((name) => caches.delete(name)));
  })());
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) {
    return;
  }
  // The site's folder itself is its first page, as servers have it.
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (!Object.hasOwn(site.files, name)) return;
  event.respondWith((async () => {
    const kept = await (await caches.open(cacheName)).match(name);
    // Only if the browser dropped the cache, which it drops whole.
    return kept ?? fetch(request);
  })());
});
