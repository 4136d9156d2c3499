// Measures the real program from outside, on a private X server with Mesa's
// software renderer, beside programs to compare it with: frame pacing, frame
// cost, start-up, peak memory and work per frame. Prints a table, writes the
// figures as JSON and the frame intervals for a plot.
//
//   quorvane_bench [--quick] OUTPUT_FOLDER
#include <getopt.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>

#include "harness/program_under_test.h"
#include "report.h"
#include "runs.h"

namespace {

constexpr char usage[] = "usage: quorvane_bench [--quick] OUTPUT_FOLDER\n";

void append(std::vector<double>& to, const std::vector<double>& values) {
  to.insert(to.end(), values.begin(), values.end());
}

// One X server serves each run below, and the runs follow one another. The three report files are
// written only at the end, so an exception from a run leaves none of them newly written, though
// the callgrind dumps and Google Benchmark's own JSON may already be there.
int measure(const Settings& settings) {
  XServer server;
  const std::vector<std::string> programRun = programCommand();
  const std::vector<std::string> floorRun = {EMPTY_FRAME_PROGRAM};
  const std::vector<std::string> gearsRun = {GLXGEARS_EXECUTABLE, "-geometry", "640x480+100+150"};

  // Pacing and frame cost: the program and the empty frame in turn, A B A B.
  std::vector<double> intervals;
  std::vector<double> programCosts;
  std::vector<double> floorCosts;
  long underTwentyProgramClock = 0;
  // Taking turns spreads a slow drift of the machine, such as heat or background load, over both
  // programs instead of charging it to one.
  for (int pair = 0; pair < settings.pairs(); ++pair) {
    const ProbedRun program = runProbed(server, programRun, settings.segment());
    // Intervals are worked out within a run and only then pooled, so the gap between two runs
    // never counts as an interval.
    append(intervals, startIntervalsMs(program));
    underTwentyProgramClock += underTwentyByProgramClock(program);
    append(programCosts, frameCostsMs(program));
    // Only the costs of the empty frame are kept, as the floor for the program's costs.
    append(floorCosts, frameCostsMs(runProbed(server, floorRun, settings.segment())));
  }
  // The sum of the intervals, not the time on the wall, so start-up and warm-up frames don't lower
  // the frame rate: 500 intervals of 20 ms make 10 s, hence 50 frames per second.
  double animatedSeconds = 0.0;
  for (double interval : intervals) {
    animatedSeconds += interval / 1000.0;
  }
  // The bound itself is not counted: an interval of exactly 19.0 ms is not under 19.
  const auto countUnder = [&](double ms) {
    return long(std::count_if(intervals.begin(), intervals.end(),
                              [ms](double interval) { return interval < ms; }));
  };

  // Start-up and peak memory: the program and glxgears in turn, A B A B.
  std::vector<double> programStartups;
  std::vector<double> gearsStartups;
  std::vector<double> startupRatios;
  std::vector<double> programPeaks;
  std::vector<double> gearsPeaks;
  std::vector<double> peakRatios;
  for (int pair = 0; pair < settings.pairs(); ++pair) {
    const ProbedRun program = runProbed(server, programRun, settings.hold());
    const ProbedRun gears = runProbed(server, gearsRun, settings.hold());
    programStartups.push_back(program.startupMs);
    gearsStartups.push_back(gears.startupMs);
    // Each ratio compares two neighbouring runs, and the table gives the median of these ratios,
    // which can differ from the ratio of the medians. Program times of 100, 200 and 300 ms against
    // 100, 100 and 300 ms give ratios 1, 2 and 1, so the median is 1, while the medians alone
    // would give 2.
    startupRatios.push_back(program.startupMs / gears.startupMs);
    programPeaks.push_back(double(program.peakKiB) / 1024.0);
    gearsPeaks.push_back(double(gears.peakKiB) / 1024.0);
    peakRatios.push_back(double(program.peakKiB) / double(gears.peakKiB));
  }

  // This call must come before the Google Benchmark run and the writing of the reports: in making
  // its callgrind folder it also creates the output folder they write into.
  const Instructions programInstructions =
      instructionsPerFrame(server, QUORVANE_BINARY_PATH, "program", settings);
  const Instructions floorInstructions =
      instructionsPerFrame(server, EMPTY_FRAME_PROGRAM, "empty_frame", settings);
  const Json frameWork = frameWorkBenchmark(settings);
  // The check with contains is needed because reading an absent key of a constant Json with [] is
  // undefined. A benchmark without a result becomes NaN, which the table shows as "nan", and the
  // rest of the report still appears.
  const auto stand = [&](const char* name) {
    return frameWork.contains(name) ? frameWork[name]["cpu_time"].get<double>() : NAN;
  };

  const Json pacing = summary(intervals);
  const Json programCost = summary(programCosts);
  const Json floorCost = summary(floorCosts);
  const double framesPerSecond = double(intervals.size()) / animatedSeconds;
  // A ratio of medians, unlike start-up and memory: frames of separate runs have no partner to be
  // paired with.
  const double costRatio = median(programCosts) / median(floorCosts);
  const double programPerFrame = median(programInstructions.perFrame);
  const double floorPerFrame = median(floorInstructions.perFrame);
  const std::string ofIntervals = " of " + std::to_string(intervals.size());

  // The fifth value of a row is what its goal is judged on, unrounded; the texts are only for
  // reading. A cost ratio of 1.304 is written "1.30" and still misses the goal of 1.3. Rows that
  // end in {} have no goal, so their judged value never reaches the table or the JSON.
  const std::vector<Row> rows = {
      {"frames per second", fixed(framesPerSecond, 2), "limit 50.00", "", framesPerSecond, {}},
      {"frame interval median", fixed(pacing["median"], 3) + " ms", "limit [19, 21) ms", "",
       pacing["median"], atMost(20.5, 1, " ms")},
      {"frame interval p99", fixed(pacing["p99"], 3) + " ms", "", "", pacing["p99"],
       atMost(21.0, 1, " ms")},
      {"frame interval min / max",
       fixed(pacing["min"], 3) + " / " + fixed(pacing["max"], 3) + " ms",
       "",
       "",
       0.0,
       {}},
      {"intervals under 20 ms, program's clock",
       std::to_string(underTwentyProgramClock) + ofIntervals,
       "none, by construction",
       "",
       double(underTwentyProgramClock),
       {}},
      {"intervals under 19 ms, real time", std::to_string(countUnder(19.0)) + ofIntervals, "", "",
       double(countUnder(19.0)), none()},
      {"frame cost median (start to swap)", fixed(programCost["median"], 3) + " ms",
       "empty frame " + fixed(floorCost["median"], 3) + " ms", fixed(costRatio, 2), costRatio,
       atMost(1.3, 1)},
      {"frame cost p99",
       fixed(programCost["p99"], 3) + " ms",
       "empty frame " + fixed(floorCost["p99"], 3) + " ms",
       "",
       0.0,
       {}},
      {"start-up to first frame, median", fixed(median(programStartups), 1) + " ms",
       "glxgears " + fixed(median(gearsStartups), 1) + " ms", fixed(median(startupRatios), 2),
       median(startupRatios), atMost(1.1, 1)},
      {"peak resident memory, median", fixed(median(programPeaks), 1) + " MiB",
       "glxgears " + fixed(median(gearsPeaks), 1) + " MiB", fixed(median(peakRatios), 2),
       median(peakRatios), atMost(1.0, 1)},
      {"instructions per frame, median (callgrind)",
       fixed(programPerFrame, 0),
       "empty frame " + fixed(floorPerFrame, 0),
       fixed(programPerFrame / floorPerFrame, 2),
       0.0,
       {}},
      {"CPU work per frame, stand-in (Google Benchmark)",
       fixed(stand("programFrame"), 0) + " ns",
       "empty frame " + fixed(stand("emptyFrame"), 0) + " ns; 81 curve points alone " +
           fixed(stand("curvePoints"), 0) + " ns",
       fixed(stand("programFrame") / stand("emptyFrame"), 1),
       0.0,
       {}},
  };

  // The first frame stands apart because per_frame holds only frames after the warm-up; "frames"
  // counts those alone.
  const auto instructionsJson = [](const Instructions& instructions) {
    return Json{{"frames", instructions.perFrame.size()},
                {"first_frame", instructions.firstFrame},
                {"per_frame", summary(instructions.perFrame)}};
  };
  // The ordered Json type keeps the keys as listed here. Start-up and memory keep the value of
  // each run beside the medians, so the spread can still be seen.
  const Json results = {
      {"machine", machine()},
      {"quick", settings.quick},
      {"pacing",
       {{"frames_per_second", framesPerSecond},
        {"interval_ms", pacing},
        {"under_20_ms_by_program_clock", underTwentyProgramClock},
        {"under_20_ms_real", countUnder(20.0)},
        {"under_19_ms_real", countUnder(19.0)}}},
      {"frame_cost_ms",
       {{"program", programCost}, {"empty_frame", floorCost}, {"median_ratio", costRatio}}},
      {"startup_ms",
       {{"program", programStartups},
        {"glxgears", gearsStartups},
        {"median_program", median(programStartups)},
        {"median_glxgears", median(gearsStartups)},
        {"median_paired_ratio", median(startupRatios)}}},
      {"peak_resident_mib",
       {{"program", programPeaks},
        {"glxgears", gearsPeaks},
        {"median_paired_ratio", median(peakRatios)}}},
      {"instructions_per_frame",
       {{"program", instructionsJson(programInstructions)},
        {"empty_frame", instructionsJson(floorInstructions)},
        {"ratio", programPerFrame / floorPerFrame}}},
      {"frame_work_stand_in", frameWork},
      {"goals", goals(rows)},
  };
  // The JSON library writes NaN as null, so a figure that could not be measured stays valid JSON.
  std::ofstream(settings.output + "/results.json") << results.dump(2) << "\n";
  // One interval to a line in the order measured, with the runs end to end and no mark between
  // them.
  std::ofstream plot(settings.output + "/intervals.dat");
  for (double interval : intervals) {
    plot << interval << "\n";
  }

  const std::string markdown = table(rows);
  std::cout << "Machine: " << machine() << (settings.quick ? " (quick run)" : "") << "\n\n"
            << markdown;
  std::ofstream(settings.output + "/table.md") << markdown;
  // A missed goal doesn't change the exit status; it shows in the "met" column and under "goals"
  // in the JSON.
  return 0;
}

}  // namespace

// Exit status 0 means the runs finished or help was asked for, 1 that a run threw, 2 that the
// command line was wrong.
int main(int argc, char** argv) {
  Settings settings;
  // The last field is the letter getopt_long returns for that option, and the entry of zeros marks
  // the end of the list.
  const option options[] = {{"quick", no_argument, nullptr, 'q'},
                            {"help", no_argument, nullptr, 'h'},
                            {nullptr, 0, nullptr, 0}};
  for (int choice; (choice = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
    switch (choice) {
      case 'q':
        settings.quick = true;
        break;
      case 'h':
        std::cout << usage;
        return 0;
      default:  // getopt_long has said what is wrong
        std::cerr << usage;
        return 2;
    }
  }
  // GNU getopt_long moves options ahead of other arguments, so the folder may come first: for
  // "quorvane_bench out --quick", argc is 3 and optind ends at 2, which leaves one argument.
  if (argc - optind != 1) {
    std::cerr << usage;
    return 2;
  }
  settings.output = argv[optind];

  // Catching here makes sure the stack unwinds, so measure's locals, the X server among them, are
  // destroyed on failure; C++ doesn't promise that for an uncaught exception.
  try {
    return measure(settings);
  } catch (const std::exception& error) {
    std::cerr << "quorvane_bench: " << error.what() << "\n";
    return 1;
  }
}
