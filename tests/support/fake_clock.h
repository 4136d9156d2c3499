// A monotonic clock the tests control. While it is set, every reading of the
// monotonic clock in this process returns the set time and then moves it on by
// one tick, so a spin on the clock ends after a known number of readings.
#pragma once

#include <cstdint>

// The real monotonic clock, in nanoseconds.
std::int64_t realMonotonicNanos();

void setFakeClock(std::int64_t nanos, std::int64_t tickNanos);
void advanceFakeClock(std::int64_t nanos);
void releaseFakeClock();

// Readings taken since the clock was last set.
std::int64_t fakeClockReadings();
