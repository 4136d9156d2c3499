// The keyboard, pointer and idle handlers, and the clock that paces them.
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

#include "figure/settings.h"
#include "harness/expected.h"
#include "shell/handlers.h"
#include "standins/fake_clock.h"
#include "standins/gl_recorder.h"

namespace {

// Drives the handlers directly and judges them by the frames recorded, the globals phase and
// animating, and the number of clock readings. For the idle handler, a test sets a fake clock that
// moves on by a fixed tick at each reading, so the length of a busy wait becomes an exact count.
// The fixture resets the globals before a test and returns to the real clock after it. The clock
// tests at the end check the millisecond reading and the wrapping 32-bit deadline arithmetic that
// the idle handler's pause relies on.
constexpr std::int64_t nanosPerMilli = 1000000;
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

// Counts buffer swaps since the recording was last cleared, taking one swap as one frame.
size_t framesDrawn() { return callsNamed("glutSwapBuffers").size(); }

class HandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    phase = 0.0;
    animating = 1;
    clearRecordedCalls();
    onSwapBuffers = nullptr;
  }
  void TearDown() override {
    releaseFakeClock();
    onSwapBuffers = nullptr;
    animating = 1;
  }

  // Sets the fake clock so that elapsedMillis() next reads `millis` (a count
  // of milliseconds since start, before the 32-bit wrap), then advances it by
  // `tickNanos` at every reading.
  static void setClockReading(std::int64_t millis, std::int64_t tickNanos) {
    // The clock is first frozen, with a tick of 0, to learn what elapsedMillis() reads at now; the
    // base is then shifted by the difference. If it reads 7000 and 1000 is wanted, the base moves
    // back 6000 ms. The expected reading counts start after the second setFakeClock().
    const std::int64_t now = realMonotonicNanos();
    setFakeClock(now, 0);
    const std::int64_t current = elapsedMillis();
    setFakeClock(now + (millis - current) * nanosPerMilli, tickNanos);
  }
};

TEST_F(HandlerTest, SpaceDrawsOneFrameRunningOrPaused) {
  for (std::int32_t running : {1, 0}) {
    SCOPED_TRACE("animating " + std::to_string(running));
    animating = running;
    clearRecordedCalls();
    const double before = phase;
    // The last two arguments are arbitrary pointer coordinates, which must not affect the result.
    onKey(expected::stepKey, 17, 42);
    EXPECT_EQ(framesDrawn(), 1u);
    EXPECT_EQ(phase, before + expected::phaseStep);
    EXPECT_EQ(animating, running);
  }
}

TEST_F(HandlerTest, PauseKeyTogglesTheAnimation) {
  onKey(expected::pauseKey, 0, 0);
  EXPECT_EQ(animating, 0);
  onKey(expected::pauseKey, 0, 0);
  EXPECT_EQ(animating, 1);
  EXPECT_TRUE(recordedCalls().empty());
}

TEST_F(HandlerTest, OtherKeysAndThePointerDoNothing) {
  // Every code but the keys', the other case of each key among them.
  for (int code = 0; code < 256; ++code) {
    const auto key = static_cast<unsigned char>(code);
    if (key != expected::stepKey && key != expected::pauseKey && key != expected::quitKey) {
      onKey(key, 5, 5);
    }
  }
  ignorePointer(GLUT_LEFT_BUTTON, GLUT_DOWN, 10, 10);
  ignorePointer(20, 30);
  ignorePointer(GLUT_LEFT_BUTTON, GLUT_UP, 20, 30);
  EXPECT_TRUE(recordedCalls().empty());
  EXPECT_EQ(phase, 0.0);
  EXPECT_EQ(animating, 1);
}

TEST_F(HandlerTest, QuitKeyExitsWithStatusMinusOneThroughExitHandlers) {
  // Status -1 reaches the parent as 255. The message shows that exit
  // handlers ran, so the process left through the full exit routine.
  EXPECT_EXIT(
      {
        std::atexit([] { std::fputs("exit handlers ran\n", stderr); });
        onKey(expected::quitKey, 0, 0);
      },
      testing::ExitedWithCode(expected::exitStatusOfQ), "exit handlers ran");
}

TEST_F(HandlerTest, IdleDoesNothingWhilePaused) {
  animating = 0;
  // The fake clock is set only so that readings are counted: a paused idle call must return
  // without even looking at the time.
  setClockReading(1000, nanosPerMilli);
  onIdle();
  EXPECT_TRUE(recordedCalls().empty());
  EXPECT_EQ(fakeClockReadings(), 0);
}

TEST_F(HandlerTest, IdleDrawsOneFrameThenWaitsTwentyMillisFromItsStart) {
  // Readings on both sides of both wraps of the 32-bit clock.
  const std::int64_t startReadings[] = {
      0, 1000, int32Max - 25, int32Max - 4, int32Max, (std::int64_t{1} << 32) - 5,
  };
  for (std::int64_t start : startReadings) {
    SCOPED_TRACE("start " + std::to_string(start));
    clearRecordedCalls();
    setClockReading(start, nanosPerMilli);
    onIdle();
    EXPECT_EQ(framesDrawn(), 1u);
    // One reading sets the deadline; the spin then reads 1, 2, ... 20 ms later.
    EXPECT_EQ(fakeClockReadings(), 21);
  }
}

TEST_F(HandlerTest, SlowFrameShortensItsOwnPauseAndIsNotMadeUpFor) {
  struct Case {
    std::int64_t frameMillis;
    std::int64_t readingsAfterFrame;
  };
  // The first reading moves the clock 1 ms on before the frame begins.
  const Case cases[] = {{0, 20}, {15, 5}, {18, 2}, {19, 1}, {30, 1}, {5000, 1}};
  for (const Case& c : cases) {
    for (std::int64_t start : {std::int64_t{500}, std::int64_t{int32Max - 10}}) {
      setClockReading(start, nanosPerMilli);
      onSwapBuffers = [&] { advanceFakeClock(c.frameMillis * nanosPerMilli); };
      onIdle();
      EXPECT_EQ(fakeClockReadings(), 1 + c.readingsAfterFrame)
          << "frame of " << c.frameMillis << " ms from " << start;
    }
  }
}

TEST_F(HandlerTest, IdleDoesNotReturnBeforeTheDeadlineOnTheRealClock) {
  for (int frame = 0; frame < 5; ++frame) {
    // Taken before the call, so the handler's own deadline cannot be earlier than before + 20,
    // however the process is scheduled.
    const std::int32_t before = elapsedMillis();
    onIdle();
    EXPECT_TRUE(hasReached(elapsedMillis(), millisAfter(before, 20))) << "frame " << frame;
  }
  EXPECT_EQ(framesDrawn(), 5u);
}

TEST(ClockTest, ReadsWholeMillisecondsTruncated) {
  // Microsecond ticks across a whole second of the underlying clock: every
  // millisecond but the first and last is read exactly 1000 times.
  const std::int64_t second = 1000 * nanosPerMilli;
  // Rounding down and adding two puts the boundary more than a second ahead, so the fake clock
  // starts later than the present. For 7.3 s the boundary is 9 s and the start 8.9985 s.
  const std::int64_t nextSecond = (realMonotonicNanos() / second + 2) * second;
  setFakeClock(nextSecond - 3 * nanosPerMilli / 2, 1000);
  std::int32_t previous = elapsedMillis();
  std::int32_t runLength = 1;
  std::vector<std::int32_t> runs;
  for (int i = 0; i < 4000; ++i) {
    const std::int32_t reading = elapsedMillis();
    ASSERT_TRUE(reading == previous || reading == previous + 1) << previous << " then " << reading;
    if (reading == previous) {
      ++runLength;
    } else {
      // A run is stored only once the next millisecond appears, so the unfinished last run is
      // never stored.
      runs.push_back(runLength);
      runLength = 1;
    }
    previous = reading;
  }
  releaseFakeClock();
  ASSERT_GE(runs.size(), 3u);
  // Run 0 is skipped because the readings may begin partway through a millisecond.
  for (size_t i = 1; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i], 1000) << "run " << i;
  }
}

TEST(ClockTest, FollowsRealTime) {
  const std::int32_t before = elapsedMillis();
  // sleep_for() may oversleep but not wake early, so only a lower bound is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_TRUE(hasReached(elapsedMillis(), millisAfter(before, 30)));
}

TEST(ClockTest, DeadlinesWrapAroundInsteadOfOverflowing) {
  struct Case {
    std::int32_t reading;
    std::int32_t millis;
    std::int32_t deadline;
  };
  // From int32Max - 5, five steps reach int32Max, the sixth lands on int32Min and 14 more give
  // int32Min + 14.
  const Case cases[] = {
      {0, 20, 20},
      {-30, 20, -10},
      {int32Max - 20, 20, int32Max},
      {int32Max - 5, 20, int32Min + 14},
      {int32Max, 20, int32Min + 19},
      {-1, 20, 19},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(millisAfter(c.reading, c.millis), c.deadline) << c.reading << " + " << c.millis;
  }
}

TEST(ClockTest, ReachesTheDeadlineAcrossTheWrap) {
  struct Case {
    std::int32_t reading;
    std::int32_t deadline;
    bool reached;
  };
  // A plain reading >= deadline would fail the int32Max row: the deadline int32Min + 14 is still
  // 15 ms away although it is the smaller number.
  const Case cases[] = {
      {0, 20, false},
      {19, 20, false},
      {20, 20, true},
      {21, 20, true},
      {int32Max, int32Min + 14, false},
      {int32Min + 13, int32Min + 14, false},
      {int32Min + 14, int32Min + 14, true},
      {int32Min + 15, int32Min + 14, true},
      {int32Max - 5, int32Min + 14, false},
      {-1, 19, false},
      {19, 19, true},
      {int32Max, int32Max, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hasReached(c.reading, c.deadline), c.reached)
        << "reading " << c.reading << " deadline " << c.deadline;
  }
}

}  // namespace
