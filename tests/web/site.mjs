// The built site, served as a web server would: its own files and nothing
// else, on loopback.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const siteDir = process.env.QUORVANE_SITE ?? path.join(sourceDir, 'build/web/site');

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
                '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.gif': 'image/gif' };

// Listens on the port given, or on an ephemeral one for 0. For the tests,
// `before` gives text to serve ahead of a file's own, by name, and `without`
// names files to leave out, as a server that lost them would.
export async function serveSite(port = 0, { before = {}, without = [] } = {}) {
  const files = new Map(fs.readdirSync(siteDir).filter((name) => !without.includes(name))
    .map((name) => ['/' + name, name]));
  files.set('/', 'index.html');
  const server = http.createServer((request, response) => {
    const name = files.get(new URL(request.url, 'http://localhost').pathname);
    if (!name) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': types[path.extname(name)] ?? 'application/octet-stream' });
    if (before[name]) response.write(before[name]);
    fs.createReadStream(path.join(siteDir, name)).pipe(response);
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

// node tests/web/site.mjs PORT: serves until interrupted.
if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const site = await serveSite(Number(process.argv[2] ?? 8000));
  console.log(`Serving ${siteDir} on ${site.url} (Ctrl-C to stop)`);
}
