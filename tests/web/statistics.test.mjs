// The pace report's median and percentiles on the cases the benchmark's are
// tested on too (tests/statistics-cases.txt).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { median, percentile } from './statistics.mjs';

const file = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../statistics-cases.txt');

// Each case: its line, its values, and its figures, [name, result].
const number = (text) => (text === 'none' ? NaN : Number(text));
const cases = fs.readFileSync(file, 'utf8').split('\n').map((line, i) => ({ line, at: i + 1 }))
  .filter(({ line }) => line.trim() !== '' && !line.startsWith('#'))
  .map(({ line, at }) => {
    const [values, ...figures] = line.split('|').map((part) => part.trim());
    return {
      line: `line ${at}: ${line}`,
      values: values.split(/\s+/).filter(Boolean).flatMap((value) => {
        const range = value.match(/^(-?\d+)\.\.(-?\d+)$/);
        if (!range) return [number(value)];
        const [from, to] = [Number(range[1]), Number(range[2])];
        return Array.from({ length: to - from + 1 }, (unused, k) => from + k);
      }),
      figures: figures.map((figure) => figure.split(/\s+/)),
    };
  });

test('the cases are read whole', () => {
  assert.ok(cases.length > 0, `no cases in ${file}`);
  for (const { line, values, figures } of cases) {
    assert.ok(values.every((value) => !Number.isNaN(value)), `${line}: a value is no number`);
    assert.ok(figures.length > 0 && figures.every(([name, result]) =>
      /^(median|p\d+(\.\d+)?)$/.test(name) && (result === 'none' || !Number.isNaN(Number(result)))),
    `${line}: a figure is not "median R" or "pP R"`);
  }
});

test('the median and the nearest-rank percentiles are as the cases say', () => {
  for (const { line, values, figures } of cases) {
    // In the order given, which is not always sorted.
    for (const [name, result] of figures) {
      const found = name === 'median' ? median(values) : percentile(values, Number(name.slice(1)));
      assert.equal(found, number(result), `${line}: ${name}`);
    }
  }
});
