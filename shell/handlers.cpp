// Keyboard, pointer and idle handlers, and the millisecond clock.
#include "shell/handlers.h"

#include <chrono>
#include <cstdlib>

#include "figure/render.h"
#include "figure/settings.h"

// Pause between the starts of two animated frames, in whole milliseconds.
constexpr std::int32_t framePauseMillis = static_cast<std::int32_t>(frameDelay * 1000.0);

// The moment the clock counts from, taken as the program starts.
static const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

void onIdle() {
  if (animating == 0) {
    return;
  }
  // The deadline is read before drawing, so a slow frame eats into its own
  // pause; it is never made up for later.
  const std::int32_t deadline = millisAfter(elapsedMillis(), framePauseMillis);
  displayFrame();
  // A spin rather than a sleep, so that the next frame may start on the very
  // millisecond the deadline is reached; it keeps a core busy while running.
  while (!hasReached(elapsedMillis(), deadline)) {
  }
}

void onKey(unsigned char key, int /*x*/, int /*y*/) {
  switch (key) {
    case stepKey:
      displayFrame();
      break;
    case pauseKey:
      animating ^= 1;
      break;
    case quitKey:
      std::exit(quitStatus);
    default:
      break;
  }
}

void ignorePointer(int /*button*/, int /*state*/, int /*x*/, int /*y*/) {}

void ignorePointer(int /*x*/, int /*y*/) {}

std::int32_t elapsedMillis() {
  const auto since = std::chrono::steady_clock::now() - processStart;
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(millis));
}

// Unsigned arithmetic wraps where signed arithmetic would overflow.
std::int32_t millisAfter(std::int32_t reading, std::int32_t millis) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(reading) +
                                   static_cast<std::uint32_t>(millis));
}

bool hasReached(std::int32_t reading, std::int32_t deadline) {
  const auto ahead = static_cast<std::uint32_t>(reading) - static_cast<std::uint32_t>(deadline);
  return static_cast<std::int32_t>(ahead) >= 0;
}
