// The functions of the program's sources as listings, for the learner's page
// and for how-it-works, taken from the sources themselves so that neither
// can drift from the code:
//   node web/learn/listings.mjs --page OUT FILE...   writes the page's
//       learn-code.js: every function of the files, with its file and lines
//   node web/learn/listings.mjs --check DOC...       fails if a listing of a
//       document differs from the function it names. A listing is a fenced
//       block right after a line `<!-- listing FILE NAME -->`.
import fs from 'node:fs';

// Every function defined at the top level of a C++ source: its name, its
// first line (counting from 1) and its lines, from the signature to the
// closing brace.
export function functionsOf(file) {
  const lines = fs.readFileSync(file, 'utf8').split('\n');
  const found = [];
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (!/^[A-Za-z]/.test(line) || !line.includes('(')) continue;
    const name = line.slice(0, line.indexOf('(')).match(/(\w+)\s*$/)?.[1];
    if (!name || /^(if|for|while|switch|return)$/.test(name)) continue;
    let end = i;
    if (line.endsWith('{')) {
      while (end < lines.length && lines[end] !== '}') end++;
      if (end === lines.length) continue;
    } else if (!line.endsWith('}')) {
      continue;
    }
    found.push({ file, name, first: i + 1, lines: lines.slice(i, end + 1) });
    i = end;
  }
  return found;
}

function writePage(out, files) {
  const listings = files.flatMap(functionsOf);
  fs.writeFileSync(out, '// The functions of ' + files.join(', ') + ', as built.\n' +
                   'window.quorvaneListings = ' + JSON.stringify(listings, null, 1) + ';\n');
}

// The listings of a document that differ from the code, in words.
export function listingFaults(doc) {
  const lines = fs.readFileSync(doc, 'utf8').split('\n');
  const faults = [];
  lines.forEach((line, i) => {
    const mark = line.match(/^<!-- listing (\S+) (\w+) -->$/);
    if (!mark) return;
    const [, file, name] = mark;
    const where = `${doc}:${i + 1}`;
    if (!fs.existsSync(file)) {
      faults.push(`${where}: no file ${file}`);
      return;
    }
    const code = functionsOf(file).find((listing) => listing.name === name);
    if (!code) {
      faults.push(`${where}: ${file} has no function ${name}`);
      return;
    }
    if (!/^```/.test(lines[i + 1] ?? '')) {
      faults.push(`${where}: no fenced block follows`);
      return;
    }
    const close = lines.indexOf('```', i + 2);
    const shown = lines.slice(i + 2, close < 0 ? lines.length : close);
    if (shown.join('\n') !== code.lines.join('\n')) {
      faults.push(`${where}: the listing of ${name} differs from ${file}:${code.first}`);
    }
  });
  return faults;
}

const [mode, ...rest] = process.argv.slice(2);
if (mode === '--page') {
  writePage(rest[0], rest.slice(1));
} else if (mode === '--check') {
  const faults = rest.flatMap(listingFaults);
  for (const fault of faults) console.error(fault);
  if (faults.length) process.exit(1);
  console.log('Listings: each as the code has it');
} else if (mode !== undefined) {
  console.error('usage: listings.mjs --page OUT FILE... | --check DOC...');
  process.exit(2);
}
