// Reading what the frame probe recorded of the program's frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProbeFrame {
  std::int64_t startNanos = 0;    // when the frame's clear began
  std::int64_t swappedNanos = 0;  // when its buffer swap returned
  double firstX = 0.0;            // the first vertex of its trace
  double firstY = 0.0;
};

// The frames recorded so far, in the order they were drawn.
std::vector<ProbeFrame> readFrames(const std::string& path);

// The frames recorded so far and, for each key press the program has read
// so far, in order, how many frames it had drawn when it read it.
struct ProbeLog {
  std::vector<ProbeFrame> frames;
  std::vector<long> framesAtKeys;
};
ProbeLog readProbeLog(const std::string& path);

// When the probe was loaded into the program, on the same clock as the
// frames' times; 0 if the file does not say.
std::int64_t readProbeOrigin(const std::string& path);

// The GL_RENDERER of the program's context, once it has drawn a frame; empty
// before.
std::string readRenderer(const std::string& path);

// The index of the first frame whose trace does not start at the phase it
// should have: 0.0 for the first frame drawn, and one 0.02 step more, added
// to the last bit, for every frame after it. -1 if every frame is right.
long firstFrameOffPhase(const std::vector<ProbeFrame>& frames);
