// What the benchmark reports: summaries of its figures, the machine it ran
// on, and one table of figures with their goals, which both prints the table
// and judges each goal.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runs.h"
#include "statistics.h"

// Count, min, median, p99 and max.
Json summary(const std::vector<double>& values);

// The processor, how many CPUs this process may run on, and the kernel.
std::string machine();

std::string fixed(double value, int decimals);

// A goal for a figure: how the table writes it, and whether a value meets it.
struct Goal {
  std::string text;
  std::function<bool(double)> holds;
};
// At most `limit`, written with `decimals` and `unit`.
Goal atMost(double limit, int decimals, const std::string& unit = "");
// A count that must be zero.
Goal none();

struct Row {
  std::string figure;
  std::string program;       // the program's figure, as written
  std::string comparedWith;  // what it is set beside, as written
  std::string ratio;
  double judged = 0.0;       // the value the goal is judged on
  std::optional<Goal> goal;  // none: a figure only reported
};

// The rows as a Markdown table: figure, program, compared with, ratio,
// goal, met.
std::string table(const std::vector<Row>& rows);
// The rows that have a goal, with the goal and whether it was met.
Json goals(const std::vector<Row>& rows);
