// The median and percentiles of the page's pace report, defined as the
// benchmark defines them (bench/statistics.h), and tested on the same cases
// (tests/statistics-cases.txt).

// The middle value; for an even count, the mean of the two middle ones.
// NaN for no values.
export function median(values) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// The nearest-rank percentile, p in (0, 100]: the smallest value that at
// least p percent of the values are no larger than, the ceil(p n / 100)th of
// the n values in order. NaN for no values.
export function percentile(values, p) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  // p n first, exact for whole p and n, so that 99 of 100 is the 99th.
  const rank = Math.ceil(p * sorted.length / 100);
  return sorted[Math.min(sorted.length, Math.max(rank, 1)) - 1];
}
