// What the benchmark reports.
#include "report.h"

#include <sched.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

// Turns raw samples into the text and JSON that are reported. A Goal carries both its wording and
// its test, and table and goals apply that test to the same judged value, so they agree on what
// was met. Empty samples give a count of 0 and NaN for the rest, and a NaN meets no goal, as its
// comparisons are false.
Json summary(const std::vector<double>& values) {
  return {{"count", values.size()},
          {"min", values.empty() ? NAN : *std::min_element(values.begin(), values.end())},
          {"median", median(values)},
          {"p99", percentile(values, 99.0)},
          {"max", values.empty() ? NAN : *std::max_element(values.begin(), values.end())}};
}

std::string machine() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  std::string model = "unknown processor";
  while (std::getline(cpuinfo, line)) {
    // rfind from position 0 tests for a prefix only. The first match is enough, as the entry is
    // repeated for each CPU.
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  // The CPUs this process may use, which taskset or a container may limit.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // A failed call shows as 0 CPUs.
  const int cpus = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
  utsname system{};
  uname(&system);
  return model + ", " + std::to_string(cpus) + (cpus == 1 ? " CPU" : " CPUs") + " usable, Linux " +
         system.release;
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

Goal atMost(double limit, int decimals, const std::string& unit) {
  // The limit itself passes, and the value is judged unrounded: 1.304 against 1.3 is written 1.30
  // but fails.
  return {"<= " + fixed(limit, decimals) + unit, [limit](double value) { return value <= limit; }};
}

Goal none() {
  return {"none", [](double value) { return value == 0.0; }};
}

std::string table(const std::vector<Row>& rows) {
  std::ostringstream out;
  out << "| figure | program | compared with | ratio | goal | met |\n"
      << "|---|---|---|---|---|---|\n";
  for (const Row& row : rows) {
    const std::string met = row.goal ? (row.goal->holds(row.judged) ? "yes" : "no") : "";
    out << "|";
    // The cells must keep the order of the header above.
    for (const std::string& cell : {row.figure, row.program, row.comparedWith, row.ratio,
                                    row.goal ? row.goal->text : std::string(), met}) {
      out << (cell.empty() ? " |" : " " + cell + " |");
    }
    out << "\n";
  }
  return out.str();
}

Json goals(const std::vector<Row>& rows) {
  // Starts as an array, so that having no goals gives [] and not null.
  Json judged = Json::array();
  for (const Row& row : rows) {
    if (row.goal) {
      judged.push_back({{"figure", row.figure},
                        {"value", row.judged},
                        {"goal", row.goal->text},
                        {"met", row.goal->holds(row.judged)}});
    }
  }
  return judged;
}
