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

// main fills a Settings and hands it to measure, which takes pacing, start-up and work per frame
// one after another on a single X server. Each stage gives back its raw samples, pooled over its
// runs, and nothing is summarised before report. There the rows are built once, and the table and
// the judged goals in the JSON both come from them. A run that throws skips report, so no table or
// results are written from part of the figures.
constexpr char usage[] = "usage: quorvane_bench [--quick] OUTPUT_FOLDER\n";

void append(std::vector<double>& to, const std::vector<double>& values) {
  to.insert(to.end(), values.begin(), values.end());
}

// Pacing and frame cost: the program and the empty frame in turn, A B A B.
struct Pacing {
  // Milliseconds between frame starts, from the program's runs only, with the warm-up frames left
  // out.
  std::vector<double> intervals;
  std::vector<double> programCosts;
  std::vector<double> floorCosts;
  // Judged on readings cut to whole milliseconds, so it can differ from countUnder(20.0): starts
  // at 0.9 and 20.1 ms read as 0 and 20, which is not under 20, though 19.2 ms passed.
  long underTwentyProgramClock = 0;

  // Frames over total time, not the mean of each interval's rate: 20 and 30 ms give 2 / 0.05 = 40,
  // where the mean of 50 and 33.3 would say 41.7. Without intervals it is 0 / 0, a NaN.
  double framesPerSecond() const {
    double seconds = 0.0;
    for (double interval : intervals) {
      seconds += interval / 1000.0;
    }
    return double(intervals.size()) / seconds;
  }
  long countUnder(double ms) const {
    return long(std::count_if(intervals.begin(), intervals.end(),
                              [ms](double interval) { return interval < ms; }));
  }
};

// Taking turns lets a slow drift in the machine's speed touch both programs alike. A full run
// animates for 5 pairs of two 10 s segments, 100 s in all; a quick one for 6 s.
Pacing measurePacing(const XServer& server, const Settings& settings) {
  Pacing pacing;
  for (int pair = 0; pair < settings.pairs(); ++pair) {
    const ProbedRun program = runProbed(server, programCommand(), settings.segment());
    // Intervals are worked out within one run before they are pooled, so the gap between two runs
    // is never counted as a frame.
    append(pacing.intervals, startIntervalsMs(program));
    pacing.underTwentyProgramClock += underTwentyByProgramClock(program);
    append(pacing.programCosts, frameCostsMs(program));
    // Only the empty frame's costs are kept, as the floor; its intervals are not used.
    append(pacing.floorCosts,
           frameCostsMs(runProbed(server, {EMPTY_FRAME_PROGRAM}, settings.segment())));
  }
  return pacing;
}

// Start-up and peak memory: the program and glxgears in turn, A B A B.
struct StartUp {
  std::vector<double> programStartups;
  std::vector<double> gearsStartups;
  // One ratio for each pair, whose median need not be the ratio of the medians: start-ups of 100,
  // 300 and 120 ms against 100, 200 and 150 ms give ratios 1.0, 1.5 and 0.8, median 1.0, while the
  // medians give 120 / 150 = 0.8.
  std::vector<double> startupRatios;
  std::vector<double> programPeaks;
  std::vector<double> gearsPeaks;
  std::vector<double> peakRatios;
};

StartUp measureStartUp(const XServer& server, const Settings& settings) {
  // glxgears in the program's window's size and place.
  const std::string geometry =
      std::to_string(expected::windowWidth) + "x" + std::to_string(expected::windowHeight) + "+" +
      std::to_string(expected::windowX) + "+" + std::to_string(expected::windowY);
  const std::vector<std::string> gearsRun = {GLXGEARS_EXECUTABLE, "-geometry", geometry};
  StartUp startUp;
  for (int pair = 0; pair < settings.pairs(); ++pair) {
    // Both runs of a pair push to every vector in the same pass, so one index means the same pair
    // in all six.
    const ProbedRun program = runProbed(server, programCommand(), settings.hold());
    const ProbedRun gears = runProbed(server, gearsRun, settings.hold());
    startUp.programStartups.push_back(program.startupMs);
    startUp.gearsStartups.push_back(gears.startupMs);
    startUp.startupRatios.push_back(program.startupMs / gears.startupMs);
    startUp.programPeaks.push_back(double(program.peakKiB) / 1024.0);
    startUp.gearsPeaks.push_back(double(gears.peakKiB) / 1024.0);
    startUp.peakRatios.push_back(double(program.peakKiB) / double(gears.peakKiB));
  }
  return startUp;
}

// Work per frame: instructions under callgrind, and the Google Benchmark of
// a frame's CPU work.
struct Work {
  Instructions program;
  Instructions floor;
  Json frameWork;

  // A ratio of medians, since each binary has a single callgrind run and there are no pairs to
  // match.
  double perFrameRatio() const { return median(program.perFrame) / median(floor.perFrame); }
  // The name is looked up first because a const Json must not be indexed with a key it lacks. A
  // benchmark without a result gives NaN, which the table prints as it is.
  double stand(const char* name) const {
    return frameWork.contains(name) ? frameWork[name]["cpu_time"].get<double>() : NAN;
  }
};

Work measureWork(const XServer& server, const Settings& settings) {
  // Braces evaluate their parts from left to right, so the runs follow one another in this order.
  // The two names must differ, as each prefixes its own dump files and old dumps with that prefix
  // are removed before a run.
  return {instructionsPerFrame(server, QUORVANE_BINARY_PATH, "program", settings),
          instructionsPerFrame(server, EMPTY_FRAME_PROGRAM, "empty_frame", settings),
          frameWorkBenchmark(settings)};
}

// Each entry follows the order of Row's fields: figure, program, compared with, ratio, judged
// value, goal. An empty goal means the row is only reported, and its judged value then affects
// nothing.
std::vector<Row> rowsOf(const Pacing& pacing, const StartUp& startUp, const Work& work) {
  const Json intervals = summary(pacing.intervals);
  const Json programCost = summary(pacing.programCosts);
  const Json floorCost = summary(pacing.floorCosts);
  const double framesPerSecond = pacing.framesPerSecond();
  const double costRatio = median(pacing.programCosts) / median(pacing.floorCosts);
  const std::string ofIntervals = " of " + std::to_string(pacing.intervals.size());
  // The program waits for its whole-millisecond clock to move on by 20, so real starts can be
  // little more than 19 ms apart, such as 0.9 and 20.0 ms. That is why the goal is set at 19 and
  // not at 20.
  const long under19 = pacing.countUnder(19.0);
  return {
      {"frames per second", fixed(framesPerSecond, 2), "limit 50.00", "", framesPerSecond, {}},
      {"frame interval median", fixed(intervals["median"], 3) + " ms", "limit [19, 21) ms", "",
       intervals["median"], atMost(20.5, 1, " ms")},
      {"frame interval p99", fixed(intervals["p99"], 3) + " ms", "", "", intervals["p99"],
       atMost(21.0, 1, " ms")},
      {"frame interval min / max",
       fixed(intervals["min"], 3) + " / " + fixed(intervals["max"], 3) + " ms",
       "",
       "",
       0.0,
       {}},
      {"intervals under 20 ms, program's clock",
       std::to_string(pacing.underTwentyProgramClock) + ofIntervals,
       "none, by construction",
       "",
       double(pacing.underTwentyProgramClock),
       {}},
      {"intervals under 19 ms, real time", std::to_string(under19) + ofIntervals, "", "",
       double(under19), none()},
      {"frame cost median (start to swap)", fixed(programCost["median"], 3) + " ms",
       "empty frame " + fixed(floorCost["median"], 3) + " ms", fixed(costRatio, 2), costRatio,
       atMost(1.3, 1)},
      {"frame cost p99",
       fixed(programCost["p99"], 3) + " ms",
       "empty frame " + fixed(floorCost["p99"], 3) + " ms",
       "",
       0.0,
       {}},
      {"start-up to first frame, median", fixed(median(startUp.programStartups), 1) + " ms",
       "glxgears " + fixed(median(startUp.gearsStartups), 1) + " ms",
       fixed(median(startUp.startupRatios), 2), median(startUp.startupRatios), atMost(1.1, 1)},
      {"peak resident memory, median", fixed(median(startUp.programPeaks), 1) + " MiB",
       "glxgears " + fixed(median(startUp.gearsPeaks), 1) + " MiB",
       fixed(median(startUp.peakRatios), 2), median(startUp.peakRatios), atMost(1.0, 1)},
      {"instructions per frame, median (callgrind)",
       fixed(median(work.program.perFrame), 0),
       "empty frame " + fixed(median(work.floor.perFrame), 0),
       fixed(work.perFrameRatio(), 2),
       0.0,
       {}},
      {"CPU work per frame, stand-in (Google Benchmark)",
       fixed(work.stand("programFrame"), 0) + " ns",
       "empty frame " + fixed(work.stand("emptyFrame"), 0) + " ns; 81 curve points alone " +
           fixed(work.stand("curvePoints"), 0) + " ns",
       fixed(work.stand("programFrame") / work.stand("emptyFrame"), 1),
       0.0,
       {}},
  };
}

Json resultsOf(const Settings& settings, const Pacing& pacing, const StartUp& startUp,
               const Work& work, const std::vector<Row>& rows) {
  // Both binaries go through this one shape, so their entries can be compared key by key.
  const auto instructionsJson = [](const Instructions& instructions) {
    return Json{{"frames", instructions.perFrame.size()},
                {"first_frame", instructions.firstFrame},
                {"per_frame", summary(instructions.perFrame)}};
  };
  return {
      {"machine", machine()},
      {"quick", settings.quick},
      {"pacing",
       {{"frames_per_second", pacing.framesPerSecond()},
        {"interval_ms", summary(pacing.intervals)},
        {"under_20_ms_by_program_clock", pacing.underTwentyProgramClock},
        {"under_20_ms_real", pacing.countUnder(20.0)},
        {"under_19_ms_real", pacing.countUnder(19.0)}}},
      {"frame_cost_ms",
       {{"program", summary(pacing.programCosts)},
        {"empty_frame", summary(pacing.floorCosts)},
        {"median_ratio", median(pacing.programCosts) / median(pacing.floorCosts)}}},
      {"startup_ms",
       {{"program", startUp.programStartups},
        {"glxgears", startUp.gearsStartups},
        {"median_program", median(startUp.programStartups)},
        {"median_glxgears", median(startUp.gearsStartups)},
        {"median_paired_ratio", median(startUp.startupRatios)}}},
      {"peak_resident_mib",
       {{"program", startUp.programPeaks},
        {"glxgears", startUp.gearsPeaks},
        {"median_paired_ratio", median(startUp.peakRatios)}}},
      {"instructions_per_frame",
       {{"program", instructionsJson(work.program)},
        {"empty_frame", instructionsJson(work.floor)},
        {"ratio", work.perFrameRatio()}}},
      {"frame_work_stand_in", work.frameWork},
      {"goals", goals(rows)},
  };
}

// The figures as JSON, the intervals for the plot, and the table, printed
// and written.
void report(const Settings& settings, const Pacing& pacing, const StartUp& startUp,
            const Work& work) {
  const std::vector<Row> rows = rowsOf(pacing, startUp, work);
  // The stream does not create the folder: it exists by now because the callgrind runs made their
  // own folder inside it. A NaN figure is written as null, since JSON has no NaN.
  std::ofstream(settings.output + "/results.json")
      << resultsOf(settings, pacing, startUp, work, rows).dump(2) << "\n";
  std::ofstream plot(settings.output + "/intervals.dat");
  for (double interval : pacing.intervals) {
    plot << interval << "\n";
  }
  // One string serves the screen and the file, so the two tables cannot differ.
  const std::string markdown = table(rows);
  std::cout << "Machine: " << machine() << (settings.quick ? " (quick run)" : "") << "\n\n"
            << markdown;
  std::ofstream(settings.output + "/table.md") << markdown;
}

int measure(const Settings& settings) {
  // Declared before the measurements, so it outlives every run that is given it.
  XServer server;
  const Pacing pacing = measurePacing(server, settings);
  const StartUp startUp = measureStartUp(server, settings);
  const Work work = measureWork(server, settings);
  report(settings, pacing, startUp, work);
  // An unmet goal does not change the exit status; it shows only in the table and the JSON.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  const option options[] = {{"quick", no_argument, nullptr, 'q'},
                            {"help", no_argument, nullptr, 'h'},
                            {nullptr, 0, nullptr, 0}};
  // The empty option string allows long options only: -q is refused and ends in the default case
  // with status 2, while --quick returns 'q'.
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
  // optind now stands at the first argument that is not an option, and exactly one must remain.
  if (argc - optind != 1) {
    std::cerr << usage;
    return 2;
  }
  settings.output = argv[optind];

  try {
    return measure(settings);
  } catch (const std::exception& error) {
    std::cerr << "quorvane_bench: " << error.what() << "\n";
    return 1;
  }
}
