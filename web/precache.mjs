// Writes the site's service worker (web/service-worker.js) into the site,
// with what it keeps: every other file in the site's folder, each with the
// SHA-256 of its bytes, and the build's name, a SHA-256 over those and the
// worker's own script. The build runs it once every other file of the site
// is made (cmake/web.cmake), so that it lists all of them, whatever adds
// them. The same files give the same bytes; the file is rewritten only when
// they change.
//   node web/precache.mjs SITE_FOLDER
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const workerName = 'service-worker.js';
const template = path.join(path.dirname(fileURLToPath(import.meta.url)), workerName);

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

export function worker(folder) {
  const names = fs.readdirSync(folder, { withFileTypes: true })
    .filter((entry) => entry.isFile() && entry.name !== workerName).map((entry) => entry.name).sort();
  const files = Object.fromEntries(names.map((name) => [name, sha256(fs.readFileSync(path.join(folder, name)))]));
  const script = fs.readFileSync(template, 'utf8');
  const build = sha256(JSON.stringify(files) + '\n' + script);
  return `const site = ${JSON.stringify({ build, files }, null, 1)};\n\n${script}`;
}

// Writes the worker into `folder`; gives its path.
export function writeWorker(folder) {
  const out = path.join(folder, workerName);
  const text = worker(folder);
  if (!fs.existsSync(out) || fs.readFileSync(out, 'utf8') !== text) fs.writeFileSync(out, text);
  return out;
}

// What the worker in `folder` keeps: { build, files }, as worker() wrote it.
export function keptBy(folder) {
  const text = fs.readFileSync(path.join(folder, workerName), 'utf8');
  return JSON.parse(/^const site = (\{[\s\S]*?\});\n\n/.exec(text)[1]);
}

// The files the worker in `folder` keeps that `folder` has not: a file that
// an earlier build left in the site's folder is listed, but not packed.
export function missing(folder) {
  return Object.keys(keptBy(folder).files).filter((name) => !fs.existsSync(path.join(folder, name)));
}

//   node web/precache.mjs --missing FOLDER   names them, one a line
if (process.argv[1] === fileURLToPath(import.meta.url)) {
  if (process.argv[2] === '--missing') console.log(missing(process.argv[3]).join('\n'));
  else writeWorker(process.argv[2]);
}
