// A monotonic clock the tests control. While it is set, every reading of the
// monotonic clock in this process returns the set time and then moves it on by
// one tick, so a spin on the clock ends after a known number of readings.
//
// It works by defining clock_gettime in the test program, which the dynamic
// linker binds the C++ library's calls to in place of the C library's. So it
// holds only while the C++ library's steady_clock reads the clock through the
// ordinary dynamic clock_gettime, as Debian's libstdc++ does; a C++ library
// that made the system call itself, or was linked statically, would bypass it.
#pragma once

#include <cstdint>

// The real monotonic clock, in nanoseconds.
std::int64_t realMonotonicNanos();

void setFakeClock(std::int64_t nanos, std::int64_t tickNanos);
void advanceFakeClock(std::int64_t nanos);
void releaseFakeClock();

// Readings taken since the clock was last set.
std::int64_t fakeClockReadings();
