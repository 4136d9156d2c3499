#include "statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

double median(std::vector<double> values) {
  if (values.empty()) {
    return NAN;
  }
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) {
    return NAN;
  }
  std::sort(values.begin(), values.end());
  // p n first, exact for whole p and n, so that 99 of 100 is the 99th.
  const double rank = std::ceil(p * double(values.size()) / 100.0);
  const std::size_t at = rank < 1.0 ? 1 : std::min(values.size(), std::size_t(rank));
  return values[at - 1];
}
