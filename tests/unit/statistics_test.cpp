// The benchmark's median and percentiles on the cases the page's pace report
// is tested on too (tests/statistics-cases.txt).
#include "bench/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// One line of the cases file, parsed. The line's number and text are kept for failure messages,
// and results stay as text until the test turns them into numbers.
struct Case {
  std::string line;
  std::vector<double> values;
  std::vector<std::pair<std::string, std::string>> figures;  // name, result
};

// "none" stands for NaN, among the values as well as the results; other text goes to std::stod,
// which throws if it doesn't start with a number.
double numberOf(const std::string& text) { return text == "none" ? NAN : std::stod(text); }

// Each case of the file: the values, A..B for the whole numbers from A to B,
// then "| NAME RESULT" for each figure.
std::vector<Case> cases() {
  std::ifstream file(QUORVANE_STATISTICS_CASES);
  std::vector<Case> found;
  std::string line;
  // Counts blank and comment lines too, so the number in a failure message is the line's number in
  // the file.
  for (int at = 1; std::getline(file, line); ++at) {
    if (line.find_first_not_of(' ') == std::string::npos || line[0] == '#') {
      continue;
    }
    Case one{"line " + std::to_string(at) + ": " + line, {}, {}};
    std::istringstream parts(line);
    std::string part;
    std::getline(parts, part, '|');
    std::istringstream values(part);
    for (std::string value; values >> value;) {
      const std::size_t dots = value.find("..");
      if (dots == std::string::npos) {
        one.values.push_back(numberOf(value));
        continue;
      }
      // Both ends are included: "1..4" adds 1, 2, 3 and 4, while a range whose end is below its
      // start adds nothing.
      for (int n = std::stoi(value.substr(0, dots)); n <= std::stoi(value.substr(dots + 2)); ++n) {
        one.values.push_back(n);
      }
    }
    // The values before the first bar are already taken, so each further part is a figure: "1 2 |
    // median 1.5 | p50 1" gives two.
    while (std::getline(parts, part, '|')) {
      std::istringstream figure(part);
      std::string name;
      std::string result;
      figure >> name >> result;
      one.figures.emplace_back(name, result);
    }
    found.push_back(one);
  }
  return found;
}

TEST(Statistics, MedianAndNearestRankPercentilesAreAsTheSharedCasesSay) {
  const std::vector<Case> all = cases();
  // A file that can't be opened yields no cases, and without this check the loop below would pass
  // without testing anything.
  ASSERT_FALSE(all.empty()) << "no cases in " << QUORVANE_STATISTICS_CASES;
  for (const Case& one : all) {
    ASSERT_FALSE(one.figures.empty()) << one.line;
    for (const auto& [name, result] : one.figures) {
      ASSERT_TRUE(name == "median" || (name.size() > 1 && name[0] == 'p'))
          << one.line << ": " << name;
      const double found =
          name == "median" ? median(one.values) : percentile(one.values, std::stod(name.substr(1)));
      const double wanted = numberOf(result);
      // NaN is unequal even to itself, so an expected "none" needs its own check; other results
      // must match exactly, with no tolerance.
      if (std::isnan(wanted)) {
        EXPECT_TRUE(std::isnan(found)) << one.line << ": " << name << " is " << found;
      } else {
        EXPECT_EQ(found, wanted) << one.line << ": " << name;
      }
    }
  }
}

}  // namespace
