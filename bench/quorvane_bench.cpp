// Measures the real program from outside, on a private X server with Mesa's
// software renderer, beside programs to compare it with: frame pacing, frame
// cost, start-up, peak memory and work per frame. Prints a table, writes the
// figures as JSON and the frame intervals for a plot.
//
//   quorvane_bench [--quick] OUTPUT_FOLDER
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "support/frame_log.h"
#include "support/image.h"
#include "support/program_under_test.h"

namespace {

using Json = nlohmann::ordered_json;

// Mesa compiles its shaders during the first frames.
constexpr size_t warmUpFrames = 10;

struct Settings {
  bool quick = false;
  std::string output;
  int pairs() const { return quick ? 2 : 5; }
  Millis segment() const { return quick ? Millis(1500) : Millis(10000); }
  Millis hold() const { return quick ? Millis(1000) : Millis(3000); }
  size_t callgrindFrames() const { return quick ? 30 : 200; }
};

std::int64_t nowNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

double median(std::vector<double> values) {
  if (values.empty()) {
    return NAN;
  }
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// Nearest-rank percentile.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) {
    return NAN;
  }
  std::sort(values.begin(), values.end());
  const size_t rank = size_t(std::ceil(p / 100.0 * double(values.size())));
  return values[std::min(values.size(), std::max<size_t>(rank, 1)) - 1];
}

Json summary(const std::vector<double>& values) {
  return {{"count", values.size()},
          {"min", values.empty() ? NAN : *std::min_element(values.begin(), values.end())},
          {"median", median(values)},
          {"p99", percentile(values, 99.0)},
          {"max", values.empty() ? NAN : *std::max_element(values.begin(), values.end())}};
}

struct ProbedRun {
  std::vector<ProbeFrame> frames;
  std::int64_t origin = 0;
  double startupMs = NAN;  // exec to the return of the first swap
  long peakKiB = 0;
};

// Runs a command with the frame probe for `hold` after its first frame.
ProbedRun runProbed(const XServer& server, const std::vector<std::string>& command, Millis hold) {
  const std::string path = temporaryPath("quorvane-bench");
  Environment environment = environmentFor(server, {frameProbeLibrary()});
  environment["QUORVANE_PROBE_FILE"] = path;
  ProbedRun run;
  const std::int64_t launched = nowNanos();
  {
    Program program(command, environment);
    waitUntil([&] { return !readFrames(path).empty(); }, Millis(30000));
    sleepFor(hold);
    run.peakKiB = program.peakResidentKiB();
  }
  run.frames = readFrames(path);
  run.origin = readProbeOrigin(path);
  if (!run.frames.empty()) {
    run.startupMs = double(run.frames.front().swappedNanos - launched) / 1e6;
  }
  unlink(path.c_str());
  return run;
}

std::vector<double> startIntervalsMs(const ProbedRun& run) {
  std::vector<double> intervals;
  for (size_t i = warmUpFrames + 1; i < run.frames.size(); ++i) {
    intervals.push_back(double(run.frames[i].startNanos - run.frames[i - 1].startNanos) / 1e6);
  }
  return intervals;
}

// Intervals under 20 ms as the program's own whole-millisecond clock reads
// them, counting from when the probe was loaded.
long underTwentyByProgramClock(const ProbedRun& run) {
  long count = 0;
  const auto reading = [&](std::int64_t nanos) { return (nanos - run.origin) / 1000000; };
  for (size_t i = warmUpFrames + 1; i < run.frames.size(); ++i) {
    if (reading(run.frames[i].startNanos) - reading(run.frames[i - 1].startNanos) < 20) {
      ++count;
    }
  }
  return count;
}

std::vector<double> frameCostsMs(const ProbedRun& run) {
  std::vector<double> costs;
  for (size_t i = warmUpFrames; i < run.frames.size(); ++i) {
    costs.push_back(double(run.frames[i].swappedNanos - run.frames[i].startNanos) / 1e6);
  }
  return costs;
}

// Instructions per frame under callgrind: counted only inside the frame
// drawing function, and dumped after each call, so that every frame gets a
// count of its own. llvmpipe rasterises in the drawing thread then, so its
// work is counted too.
Json instructionsPerFrame(const XServer& server, const std::string& binary, const std::string& name,
                          const Settings& settings) {
  const std::string frameFunction = "displayFrame()";
  const std::string stem = settings.output + "/callgrind/" + name;
  std::filesystem::create_directories(settings.output + "/callgrind");
  const auto dumps = [&] {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(settings.output + "/callgrind")) {
      if (entry.path().string().rfind(stem + ".out.", 0) == 0) {
        paths.push_back(entry.path().string());
      }
    }
    return paths;
  };
  for (const std::string& old : dumps()) {
    std::filesystem::remove(old);
  }
  Environment environment = environmentFor(server);
  environment["LP_NUM_THREADS"] = "0";
  Program program({VALGRIND_EXECUTABLE, "--tool=callgrind", "--callgrind-out-file=" + stem + ".out",
                   "--toggle-collect=" + frameFunction, "--dump-after=" + frameFunction, binary},
                  environment);
  // The empty frame runs in the program's own window, title and all.
  const Window window = findWindow(server.display(), programTitle, Millis(120000));
  waitUntil([&] { return dumps().size() >= warmUpFrames + settings.callgrindFrames(); },
            Millis(240000));
  if (window != 0) {
    pointInto(server.display(), window);
    tapKey(server.display(), XK_q);
  }
  program.waitForExit(Millis(120000));

  // Dump n holds the n-th frame.
  std::vector<std::pair<long, double>> frames;
  for (const std::string& path : dumps()) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
      if (line.rfind("totals:", 0) == 0) {
        frames.emplace_back(std::stol(path.substr(path.rfind('.') + 1)), std::stod(line.substr(7)));
      }
    }
  }
  std::sort(frames.begin(), frames.end());
  std::vector<double> counts;
  for (size_t i = warmUpFrames; i < frames.size(); ++i) {
    counts.push_back(frames[i].second);
  }
  return {{"frames", counts.size()},
          {"first_frame", frames.empty() ? NAN : frames.front().second},
          {"per_frame", summary(counts)}};
}

Json frameWorkBenchmark(const Settings& settings) {
  const std::string out = settings.output + "/frame_work.json";
  std::vector<std::string> command = {FRAME_WORK_BENCH, "--benchmark_out=" + out,
                                      "--benchmark_out_format=json"};
  if (settings.quick) {
    command.emplace_back("--benchmark_min_time=0.05");
  }
  Program program(command, {});
  program.waitForExit(Millis(300000));
  std::ifstream file(out);
  Json result = Json::object();
  if (!file) {
    return result;
  }
  const Json report = Json::parse(file);
  for (const Json& benchmark : report.at("benchmarks")) {
    result[benchmark.at("name").get<std::string>()] = {{"cpu_time", benchmark.at("cpu_time")},
                                                       {"time_unit", benchmark.at("time_unit")}};
  }
  return result;
}

std::string machine() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  std::string model = "unknown processor";
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  utsname system{};
  uname(&system);
  return model + ", " + std::to_string(std::thread::hardware_concurrency()) + " cores, Linux " +
         system.release;
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string met(bool goal) { return goal ? "yes" : "no"; }

}  // namespace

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
  double animatedSeconds = 0.0;
  for (int pair = 0; pair < 2; ++pair) {
    const ProbedRun program = runProbed(server, programRun, settings.segment());
    const std::vector<double> programIntervals = startIntervalsMs(program);
    intervals.insert(intervals.end(), programIntervals.begin(), programIntervals.end());
    underTwentyProgramClock += underTwentyByProgramClock(program);
    for (double interval : programIntervals) {
      animatedSeconds += interval / 1000.0;
    }
    const std::vector<double> costs = frameCostsMs(program);
    programCosts.insert(programCosts.end(), costs.begin(), costs.end());
    const std::vector<double> floor = frameCostsMs(runProbed(server, floorRun, settings.segment()));
    floorCosts.insert(floorCosts.end(), floor.begin(), floor.end());
  }
  const long underNineteen =
      std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms < 19.0; });
  const long underTwenty =
      std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms < 20.0; });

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
    startupRatios.push_back(program.startupMs / gears.startupMs);
    programPeaks.push_back(double(program.peakKiB) / 1024.0);
    gearsPeaks.push_back(double(gears.peakKiB) / 1024.0);
    peakRatios.push_back(double(program.peakKiB) / double(gears.peakKiB));
  }

  const Json programInstructions =
      instructionsPerFrame(server, QUORVANE_BINARY_PATH, "program", settings);
  const Json floorInstructions =
      instructionsPerFrame(server, EMPTY_FRAME_PROGRAM, "empty_frame", settings);
  const Json frameWork = frameWorkBenchmark(settings);

  const Json pacing = summary(intervals);
  const Json programCost = summary(programCosts);
  const Json floorCost = summary(floorCosts);
  const double costRatio = median(programCosts) / median(floorCosts);
  const double instructionRatio = programInstructions["per_frame"]["median"].get<double>() /
                                  floorInstructions["per_frame"]["median"].get<double>();

  Json results = {
      {"machine", machine()},
      {"quick", settings.quick},
      {"pacing",
       {{"frames_per_second", double(intervals.size()) / animatedSeconds},
        {"interval_ms", pacing},
        {"under_20_ms_by_program_clock", underTwentyProgramClock},
        {"under_20_ms_real", underTwenty},
        {"under_19_ms_real", underNineteen}}},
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
       {{"program", programInstructions},
        {"empty_frame", floorInstructions},
        {"ratio", instructionRatio}}},
      {"frame_work_stand_in", frameWork},
  };
  std::ofstream(settings.output + "/results.json") << results.dump(2) << "\n";
  std::ofstream plot(settings.output + "/intervals.dat");
  for (double interval : intervals) {
    plot << interval << "\n";
  }

  const double medianInterval = pacing["median"].get<double>();
  const double p99Interval = pacing["p99"].get<double>();
  const auto stand = [&](const char* name) {
    return frameWork.contains(name) ? frameWork[name]["cpu_time"].get<double>() : NAN;
  };
  std::ostringstream table;
  table << "| figure | program | compared with | ratio | goal | met |\n"
        << "|---|---|---|---|---|---|\n"
        << "| frames per second | " << fixed(results["pacing"]["frames_per_second"], 2)
        << " | limit 50.00 | | | |\n"
        << "| frame interval median | " << fixed(medianInterval, 3)
        << " ms | limit [19, 21) ms | | <= 20.5 ms | " << met(medianInterval <= 20.5) << " |\n"
        << "| frame interval p99 | " << fixed(p99Interval, 3) << " ms | | | <= 21.0 ms | "
        << met(p99Interval <= 21.0) << " |\n"
        << "| frame interval min / max | " << fixed(pacing["min"], 3) << " / "
        << fixed(pacing["max"], 3) << " ms | | | | |\n"
        << "| intervals under 20 ms, program's clock | " << underTwentyProgramClock << " of "
        << intervals.size() << " | none, by construction | | | |\n"
        << "| intervals under 19 ms, real time | " << underNineteen << " of " << intervals.size()
        << " | | | none | " << met(underNineteen == 0) << " |\n"
        << "| frame cost median (start to swap) | " << fixed(programCost["median"], 3)
        << " ms | empty frame " << fixed(floorCost["median"], 3) << " ms | " << fixed(costRatio, 2)
        << " | <= 1.3 | " << met(costRatio <= 1.3) << " |\n"
        << "| frame cost p99 | " << fixed(programCost["p99"], 3) << " ms | empty frame "
        << fixed(floorCost["p99"], 3) << " ms | | | |\n"
        << "| start-up to first frame, median | " << fixed(median(programStartups), 1)
        << " ms | glxgears " << fixed(median(gearsStartups), 1) << " ms | "
        << fixed(median(startupRatios), 2) << " | <= 1.1 | " << met(median(startupRatios) <= 1.1)
        << " |\n"
        << "| peak resident memory, median | " << fixed(median(programPeaks), 1)
        << " MiB | glxgears " << fixed(median(gearsPeaks), 1) << " MiB | "
        << fixed(median(peakRatios), 2) << " | <= 1.0 | " << met(median(peakRatios) <= 1.0)
        << " |\n"
        << "| instructions per frame, median (callgrind) | "
        << fixed(programInstructions["per_frame"]["median"], 0) << " | empty frame "
        << fixed(floorInstructions["per_frame"]["median"], 0) << " | " << fixed(instructionRatio, 2)
        << " | | |\n"
        << "| CPU work per frame, stand-in (Google Benchmark) | " << fixed(stand("programFrame"), 0)
        << " ns | empty frame " << fixed(stand("emptyFrame"), 0) << " ns; 81 curve points alone "
        << fixed(stand("curvePoints"), 0) << " ns | "
        << fixed(stand("programFrame") / stand("emptyFrame"), 1) << " | | |\n";
  std::cout << "Machine: " << machine() << (settings.quick ? " (quick run)" : "") << "\n\n"
            << table.str();
  std::ofstream(settings.output + "/table.md") << table.str();
  return 0;
}

int main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--quick") {
      settings.quick = true;
    } else {
      settings.output = argument;
    }
  }
  if (settings.output.empty()) {
    std::cerr << "usage: quorvane_bench [--quick] OUTPUT_FOLDER\n";
    return 2;
  }

  try {
    return measure(settings);
  } catch (const std::exception& error) {
    std::cerr << "quorvane_bench: " << error.what() << "\n";
    return 1;
  }
}
