// What the tests expect of the program, as tests/expected.env states it, read
// the one way JavaScript reads it: NAME=VALUE lines, a value in single quotes
// a string, any other a number (0x... too).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const file = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../expected.env');

export const expected = Object.freeze(Object.fromEntries(
  fs.readFileSync(file, 'utf8').split('\n')
    .map((line) => line.match(/^([A-Za-z][A-Za-z0-9]*)=(?:'([^']*)'|(.*))$/)).filter(Boolean)
    .map(([, name, quoted, bare]) => {
      if (quoted !== undefined) return [name, quoted];
      const value = Number(bare);
      if (bare.trim() === '' || Number.isNaN(value)) throw new Error(`${file}: no number in ${name}=${bare}`);
      return [name, value];
    })));

// The keys by what each is for, from the lines NAMEKey: step, pause, quit.
export const keys = Object.freeze(Object.fromEntries(Object.entries(expected)
  .filter(([name]) => /^[a-z]+Key$/.test(name)).map(([name, key]) => [name.slice(0, -3), key])));
// A key as words name it: the space bar "space", any other its character.
export const keyName = (key) => (key === ' ' ? 'space' : key);
