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

// A return of the program's keyboard handler, and of the first idle call
// after it (see frame_probe.cpp).
struct KeyHandled {
  int key = 0;      // the character handled
  long frames = 0;  // the frames recorded when the handler returned
  long drew = 0;    // of those, the ones the handler drew
  // What the first idle call after it drew (0 paused, 1 running), and the
  // frames recorded when it returned; -1 until it has returned, and for
  // good if another key was handled before it.
  long idleDrew = -1;
  long framesAtIdle = -1;
};

// The frames recorded so far; for each key press the program has read so
// far, in order, how many frames it had drawn when it read it; and each
// return of its keyboard handler so far, in order.
struct ProbeLog {
  std::vector<ProbeFrame> frames;
  std::vector<long> framesAtKeys;
  std::vector<KeyHandled> handled;
};
ProbeLog readProbeLog(const std::string& path);

// When the probe was loaded into the program, on the same clock as the
// frames' times; 0 if the file does not say.
std::int64_t readProbeOrigin(const std::string& path);

// The GL_RENDERER of the program's context, once it has drawn a frame; empty
// before.
std::string readRenderer(const std::string& path);

// The number (from 1) of the first frame recorded whose trace does not start
// at its frame's phase, expected::phaseOfFrame; 0 if every frame's does.
//
// It holds a whole run's frames, whatever keys were pressed, to a rule the
// soak and memcheck cases (and each stack's walk-through) rely on to check
// every frame of theirs: the phase only grows, one step with each frame
// drawn, and nothing moves it back or on by itself. A key that moved the
// phase otherwise (one that rewinds, say) would break those cases: they
// would then have to say which frames it moves, and this would have to take
// that into account.
long firstFrameOffPhase(const std::vector<ProbeFrame>& frames);
