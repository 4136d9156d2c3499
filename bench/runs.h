// The benchmark's runs of the real program and of the programs it is
// compared with, on a private X server, and the raw figures they give.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness/frame_log.h"
#include "harness/process.h"
#include "harness/x_server.h"

using Json = nlohmann::ordered_json;

struct Settings {
  bool quick = false;
  std::string output;
  // Paired runs (A B A B) of each comparison.
  int pairs() const { return quick ? 2 : 5; }
  // How long each run of a pacing pair animates.
  Millis segment() const { return quick ? Millis(1500) : Millis(10000); }
  // How long each start-up run goes on after its first frame.
  Millis hold() const { return quick ? Millis(1000) : Millis(3000); }
  size_t callgrindFrames() const { return quick ? 30 : 200; }
  // Google Benchmark's repetitions, aggregated to their median.
  int repetitions() const { return quick ? 3 : 10; }
};

struct ProbedRun {
  std::vector<ProbeFrame> frames;
  std::int64_t origin = 0;
  double startupMs = 0.0;  // exec to the return of the first swap; NaN if none
  long peakKiB = 0;
};

// Runs a command with the frame probe for `hold` after its first frame.
ProbedRun runProbed(const XServer& server, const std::vector<std::string>& command, Millis hold);

// After the warm-up frames: the intervals between frame starts, and each
// frame's cost (start to the return of its swap), in milliseconds.
std::vector<double> startIntervalsMs(const ProbedRun& run);
std::vector<double> frameCostsMs(const ProbedRun& run);
// Intervals under 20 ms as the program's own whole-millisecond clock reads
// them, counting from when the probe was loaded.
long underTwentyByProgramClock(const ProbedRun& run);

struct Instructions {
  double firstFrame = 0.0;       // NaN if no frame was counted
  std::vector<double> perFrame;  // after the warm-up frames
};

// Instructions per frame under callgrind, counted only inside the frame
// drawing function of `binary`, which must run in the program's window.
Instructions instructionsPerFrame(const XServer& server, const std::string& binary,
                                  const std::string& name, const Settings& settings);

// The CPU time of each Google Benchmark of a frame's work, by name: the
// median of its repetitions, in its own time unit.
Json frameWorkBenchmark(const Settings& settings);
