// The built site, served as a web server would: its own files and nothing
// else, on loopback.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const siteDir = process.env.QUORVANE_SITE ?? path.join(sourceDir, 'build/web/site');

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
                '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.gif': 'image/gif',
                '.png': 'image/png', '.webmanifest': 'application/manifest+json' };
// Text goes gzipped to a browser that takes it, as web servers send it; the
// pictures and the wasm as they are.
const compressed = new Set(['.html', '.js', '.svg', '.webmanifest']);

// The headers that make the page cross-origin isolated, which gives its
// worker a finer clock (docs/platforms.md).
export const isolationHeaders = { 'cross-origin-opener-policy': 'same-origin',
                                  'cross-origin-embedder-policy': 'require-corp' };

// Listens on the port given, or on an ephemeral one for 0. For the tests,
// `before` gives text to serve ahead of a file's own, by name, `without`
// names files to leave out, as a server that lost them would, `isolated`
// sends isolationHeaders with every file, `headers` other headers, and
// `folder` serves another site than the build's.
export async function serveSite(port = 0, { before = {}, without = [], isolated = false, headers = {},
                                            folder = siteDir } = {}) {
  const files = new Map(fs.readdirSync(folder).filter((name) => !without.includes(name))
    .map((name) => ['/' + name, name]));
  files.set('/', 'index.html');
  const server = http.createServer((request, response) => {
    const name = files.get(new URL(request.url, 'http://localhost').pathname);
    if (!name) {
      response.writeHead(404).end();
      return;
    }
    const gzipped = compressed.has(path.extname(name)) &&
      /\bgzip\b/.test(request.headers['accept-encoding'] ?? '');
    response.writeHead(200, { 'content-type': types[path.extname(name)] ?? 'application/octet-stream',
                              vary: 'accept-encoding', ...(gzipped ? { 'content-encoding': 'gzip' } : {}),
                              ...(isolated ? isolationHeaders : {}), ...headers });
    const body = gzipped ? zlib.createGzip() : response;
    if (gzipped) body.pipe(response);
    if (before[name]) body.write(before[name]);
    fs.createReadStream(path.join(folder, name)).pipe(body);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

// node tests/web/site.mjs PORT: serves until interrupted, cross-origin
// isolated, as the page is best served.
if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const site = await serveSite(Number(process.argv[2] ?? 8000), { isolated: true });
  console.log(`Serving ${siteDir} on ${site.url}, cross-origin isolated (Ctrl-C to stop)`);
}
