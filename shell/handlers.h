// Keyboard, pointer and idle handlers, and the millisecond clock that paces
// the animation.
#pragma once

#include <cstdint>

// The keys, compared case-sensitively: each press of stepKey draws one frame,
// pauseKey pauses or resumes the animation, quitKey ends the process with
// quitStatus, which a POSIX parent sees as 255.
inline constexpr unsigned char stepKey = ' ';
inline constexpr unsigned char pauseKey = 'a';
inline constexpr unsigned char quitKey = 'q';
inline constexpr int quitStatus = -1;

// Draws the next animated frame while the animation runs, then waits until
// the frame's pause has passed since it began.
void onIdle();

// Answers the keys above; every other key is ignored.
void onKey(unsigned char key, int x, int y);

// Pointer buttons and drags are received and ignored.
void ignorePointer(int button, int state, int x, int y);
void ignorePointer(int x, int y);

// Real time since the process started, in whole milliseconds. The reading
// wraps around every 2^32 ms (about 49.7 days) instead of overflowing.
std::int32_t elapsedMillis();

// The clock reading that lies the given number of milliseconds after a reading,
// across the wrap of the clock.
std::int32_t millisAfter(std::int32_t reading, std::int32_t millis);

// Whether a reading has reached a deadline no more than 2^31 - 1 ms away,
// across the wrap of the clock.
bool hasReached(std::int32_t reading, std::int32_t deadline);
