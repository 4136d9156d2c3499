// Replaces the C library's clock_gettime for the whole test program: a
// definition in the executable takes precedence over the shared library's.
#include "standins/fake_clock.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {
bool engaged = false;
std::int64_t fakeNanos = 0;
std::int64_t tick = 0;
std::int64_t readings = 0;

int realClockGettime(clockid_t clock, timespec* time) {
  return static_cast<int>(syscall(SYS_clock_gettime, clock, time));
}
}  // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are
// reserved
extern "C" int clock_gettime(clockid_t clock, timespec* time) noexcept {
  if (!engaged || clock != CLOCK_MONOTONIC) {
    return realClockGettime(clock, time);
  }
  time->tv_sec = static_cast<time_t>(fakeNanos / 1000000000);
  time->tv_nsec = static_cast<long>(fakeNanos % 1000000000);
  fakeNanos += tick;
  ++readings;
  return 0;
}

std::int64_t realMonotonicNanos() {
  timespec now{};
  realClockGettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

void setFakeClock(std::int64_t nanos, std::int64_t tickNanos) {
  engaged = true;
  fakeNanos = nanos;
  tick = tickNanos;
  readings = 0;
}

void advanceFakeClock(std::int64_t nanos) { fakeNanos += nanos; }

void releaseFakeClock() { engaged = false; }

std::int64_t fakeClockReadings() { return readings; }
