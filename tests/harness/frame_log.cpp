// Reading what the frame probe recorded of the program's frames.
#include "harness/frame_log.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "harness/expected.h"

// Turns the probe's text file into records, one line at a time, the first word of a line telling
// its kind; a line of another kind is taken as a frame, whose first field is its start time. Key,
// handled and idle lines get their frame counts from the frames parsed above them, so the order of
// lines matters. The readers open the file afresh at each call and give an empty or zero result if
// it cannot be opened.
ProbeLog readProbeLog(const std::string& path) {
  ProbeLog log;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string start;
    std::string swapped;
    std::string x;
    std::string y;
    if (!(fields >> start) || start == "origin" || start == "renderer") {
      continue;
    }
    if (start == "key") {
      log.framesAtKeys.push_back(long(log.frames.size()));
    } else if (start == "handled") {
      KeyHandled handled;
      if (fields >> handled.key >> handled.drew) {
        handled.frames = long(log.frames.size());
        log.handled.push_back(handled);
      }
    } else if (start == "idle") {
      long drew = 0;
      // An idle line belongs to the last handled key above it; with none above, it is dropped.
      if (fields >> drew && !log.handled.empty()) {
        log.handled.back().idleDrew = drew;
        log.handled.back().framesAtIdle = long(log.frames.size());
      }
    } else if (fields >> swapped >> x >> y) {
      // std::strtod reads the exact hexadecimal form the probe writes.
      log.frames.push_back(ProbeFrame{
          std::strtoll(start.c_str(), nullptr, 10), std::strtoll(swapped.c_str(), nullptr, 10),
          std::strtod(x.c_str(), nullptr), std::strtod(y.c_str(), nullptr)});
    }
  }
  return log;
}

std::vector<ProbeFrame> readFrames(const std::string& path) { return readProbeLog(path).frames; }

std::int64_t readProbeOrigin(const std::string& path) {
  std::ifstream file(path);
  std::string word;
  std::int64_t origin = 0;
  // The origin counts only as the first word of the file.
  if (file >> word >> origin && word == "origin") {
    return origin;
  }
  return 0;
}

std::string readRenderer(const std::string& path) {
  std::ifstream file(path);
  const std::string prefix = "renderer ";
  std::string line;
  while (std::getline(file, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) {
      return line.substr(prefix.size());
    }
  }
  return {};
}

long firstFrameOffPhase(const std::vector<ProbeFrame>& frames) {
  for (size_t i = 0; i < frames.size(); ++i) {
    const long frame = long(i) + 1;
    const double phase = expected::phaseOfFrame(frame);
    // Compared without a tolerance: phaseOfFrame adds up the step as the program does, and the
    // file keeps the bits. For i = 0 the phase is 0, so the trace must start at x = radiusX, y =
    // 0.
    if (frames[i].firstX != expected::curveX(phase) ||
        frames[i].firstY != expected::curveY(phase)) {
      return frame;
    }
  }
  return 0;
}
