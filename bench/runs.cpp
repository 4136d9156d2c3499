// The benchmark's runs, and the raw figures they give.
#include "runs.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "harness/program_under_test.h"

namespace {

// Mesa compiles its shaders during the first frames.
constexpr size_t warmUpFrames = 10;

// Start-up time subtracts this reading from the probe's swap time, so both must come from the same
// clock.
std::int64_t nowNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

}  // namespace

ProbedRun runProbed(const XServer& server, const std::vector<std::string>& command, Millis hold) {
  // The probe's first frame is the sign it has started, whatever its window.
  Launch launch;
  launch.command = command;
  launch.title.clear();
  ProbedRun run;
  const std::int64_t launched = nowNanos();
  ProgramUnderTest program(server, launch);
  // A span of its running, measured: nothing is read for a sign after it.
  sleepFor(hold);
  run.peakKiB = program.process().peakResidentKiB();
  program.process().end();
  run.frames = program.frames();
  run.origin = readProbeOrigin(program.probePath());
  run.startupMs =
      run.frames.empty() ? NAN : double(run.frames.front().swappedNanos - launched) / 1e6;
  return run;
}

std::vector<double> startIntervalsMs(const ProbedRun& run) {
  std::vector<double> intervals;
  // Starts one past the warm-up so that both ends of the first interval are warmed-up frames: 100
  // frames give 89 intervals, from frames 10 and 11 up to 98 and 99. Fewer than 12 frames give
  // none.
  for (size_t i = warmUpFrames + 1; i < run.frames.size(); ++i) {
    intervals.push_back(double(run.frames[i].startNanos - run.frames[i - 1].startNanos) / 1e6);
  }
  return intervals;
}

long underTwentyByProgramClock(const ProbedRun& run) {
  long count = 0;
  // Each start is cut to whole milliseconds before subtracting, so the result can differ from real
  // time: starts at 10.9 and 30.1 ms read 10 and 30, which is 20 and not counted, though only 19.2
  // ms passed.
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

// Dumped after each call of the frame function, so that every frame gets a
// count of its own; llvmpipe rasterises in the drawing thread then, so its
// work is counted too.
Instructions instructionsPerFrame(const XServer& server, const std::string& binary,
                                  const std::string& name, const Settings& settings) {
  const std::string frameFunction = "displayFrame()";
  const std::string folder = settings.output + "/callgrind";
  const std::string stem = folder + "/" + name;
  std::filesystem::create_directories(folder);
  const auto dumps = [&] {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().string().rfind(stem + ".out.", 0) == 0) {
        paths.push_back(entry.path().string());
      }
    }
    return paths;
  };
  for (const std::string& old : dumps()) {
    std::filesystem::remove(old);
  }
  // The empty frame runs in the program's own window, title and all, and
  // draws no figure there. Under callgrind the probe's own work would count.
  Launch launch;
  launch.wrapper = {VALGRIND_EXECUTABLE,
                    "--tool=callgrind",
                    "--callgrind-out-file=" + stem + ".out",
                    "--toggle-collect=" + frameFunction,
                    "--dump-after=" + frameFunction,
                    "--vgdb=no"};
  launch.command = {binary};
  launch.probe.clear();
  launch.environment["LP_NUM_THREADS"] = "0";
  launch.drawsTheFigure = false;
  launch.timeout = Millis(120000);
  ProgramUnderTest program(server, launch);
  const size_t wanted = warmUpFrames + settings.callgrindFrames();
  if (!waitUntil([&] { return dumps().size() >= wanted; }, Millis(240000))) {
    throw std::runtime_error("waited 4 minutes for callgrind's " + std::to_string(wanted) +
                             " dumps of " + name + ", in vain");
  }
  tapKey(program.input(), keysymOf(expected::quitKey));
  program.process().waitForExit(Millis(120000));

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
  Instructions instructions;
  instructions.firstFrame = frames.empty() ? NAN : frames.front().second;
  for (size_t i = warmUpFrames; i < frames.size(); ++i) {
    instructions.perFrame.push_back(frames[i].second);
  }
  return instructions;
}

Json frameWorkBenchmark(const Settings& settings) {
  const std::string out = settings.output + "/frame_work.json";
  std::vector<std::string> command = {
      FRAME_WORK_BENCH, "--benchmark_out=" + out, "--benchmark_out_format=json",
      "--benchmark_repetitions=" + std::to_string(settings.repetitions()),
      "--benchmark_report_aggregates_only=true"};
  if (settings.quick) {
    command.emplace_back("--benchmark_min_time=0.05");
  }
  runToEnd(command, {}, Millis(300000));
  std::ifstream file(out);
  Json result = Json::object();
  if (!file) {
    return result;
  }
  const Json report = Json::parse(file);
  for (const Json& benchmark : report.at("benchmarks")) {
    if (benchmark.value("aggregate_name", "") == "median") {
      result[benchmark.at("run_name").get<std::string>()] = {
          {"cpu_time", benchmark.at("cpu_time")},
          {"time_unit", benchmark.at("time_unit")},
          {"repetitions", benchmark.at("repetitions")}};
    }
  }
  return result;
}
