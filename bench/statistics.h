// The median and percentiles of the benchmark's figures, defined as the
// page's pace report defines them (tests/web/statistics.mjs), and tested on
// the same cases (tests/statistics-cases.txt).
#pragma once

#include <vector>

// The middle value; for an even count, the mean of the two middle ones.
// NaN for no values.
double median(std::vector<double> values);

// The nearest-rank percentile, p in (0, 100]: the smallest value that at
// least p percent of the values are no larger than, the ceil(p n / 100)th
// of the n values in order. NaN for no values.
double percentile(std::vector<double> values, double p);
