// The real program through rounds of an input storm: every key on the
// keyboard but the quit key, held keys that repeat, pointer clicks and drags, resizes
// and exposures, bounded in time by QUORVANE_SOAK_SECONDS (30 by default);
// then a steady animation, whose resident size shows a frame that keeps
// memory.
#include <gtest/gtest.h>
// After the test framework: Xlib defines macros such as None and Bool.
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <initializer_list>

#include "harness/frame_log.h"
#include "harness/program_under_test.h"
#include "harness/walk_through.h"

namespace {

class SoakTest : public testing::Test {
 protected:
  void SetUp() override {
    Launch launch;
    // malloc's own thresholds, fixed: by default it raises them as large
    // blocks (the buffers of a window resized to 1200 x 1000) are freed,
    // then serves such blocks from its heap and keeps the heap's free space,
    // so that the resident size goes by the order blocks came and went in,
    // and a leak fills that free space unseen. Fixed, large blocks are
    // mapped apart and returned as they are freed, and free space at the
    // heap's top is returned once over 128 KiB.
    launch.environment["GLIBC_TUNABLES"] =
        "glibc.malloc.mmap_threshold=131072:glibc.malloc.trim_threshold=131072";
    program_ = std::make_unique<ProgramUnderTest>(server_, launch);
    window_ = program_->window();
    paused_ = std::make_unique<PausedProgram>(program_->paused());
  }

  Display* display() const { return server_.display(); }
  size_t framesSoFar() const { return program_->frames().size(); }

  // All input so far taken, paused or running (PausedProgram::inputTaken):
  // its handling's idleDrew tells whether the animation runs.
  KeyHandled takeInput() const { return paused_->inputTaken(); }

  // Whether the animation runs, as the idle call after Control-x shows.
  bool animating() { return takeInput().idleDrew == 1; }

  void holdKey(KeySym key, Millis duration) const {
    const KeyCode code = XKeysymToKeycode(display(), key);
    XTestFakeKeyEvent(display(), code, True, CurrentTime);
    XSync(display(), False);
    sleepFor(duration);
    XTestFakeKeyEvent(display(), code, False, CurrentTime);
    XSync(display(), False);
  }

  // Taps every key code the keyboard map gives, except those that type the
  // quit key, then undoes any lock (Caps Lock, Num Lock) that the taps left
  // on.
  void tapEveryKeyButQuit() const {
    // Either case of the letter, since Caps Lock may be left on by a tap.
    const auto typesQuit = [](KeySym typed) {
      const int quit = expected::quitKey;
      return typed == KeySym(std::tolower(quit)) || typed == KeySym(std::toupper(quit));
    };
    int lowest = 0;
    int highest = 0;
    XDisplayKeycodes(display(), &lowest, &highest);
    for (int code = lowest; code <= highest; ++code) {
      const KeySym plain = XkbKeycodeToKeysym(display(), KeyCode(code), 0, 0);
      const KeySym shifted = XkbKeycodeToKeysym(display(), KeyCode(code), 0, 1);
      if (typesQuit(plain) || typesQuit(shifted)) {
        continue;
      }
      XTestFakeKeyEvent(display(), unsigned(code), True, CurrentTime);
      XTestFakeKeyEvent(display(), unsigned(code), False, CurrentTime);
    }
    XSync(display(), False);
    for (KeySym lock : std::initializer_list<KeySym>{XK_Caps_Lock, XK_Num_Lock, XK_Shift_Lock}) {
      XkbStateRec state;
      XkbGetState(display(), XkbUseCoreKbd, &state);
      if (state.locked_mods != 0) {
        tapKey(display(), lock);
      }
    }
    XkbStateRec state;
    XkbGetState(display(), XkbUseCoreKbd, &state);
    EXPECT_EQ(state.locked_mods, 0) << "a lock stayed on";
  }

  void clickAndDrag() const {
    const WindowGeometry geometry = geometryOf(display(), window_);
    for (unsigned int button = 1; button <= 5; ++button) {
      pressButton(display(), button, true);
      pressButton(display(), button, false);
    }
    for (unsigned int button : {1u, 2u, 3u}) {
      pressButton(display(), button, true);
      for (int step = 0; step <= 20; ++step) {
        movePointer(display(), geometry.x + 10 + step * geometry.width / 25,
                    geometry.y + 10 + step * geometry.height / 25);
      }
      pressButton(display(), button, false);
    }
    pointInto(display(), window_);
  }

  // The pauses here pace the storm, so that the program may draw a frame at
  // each size and under the cover; nothing is read after them.
  void resizeAndExpose() const {
    // Ending at the size the program asks for.
    const unsigned int sizes[][2] = {{320, 240},
                                     {1, 1},
                                     {1200, 1000},
                                     {expected::windowWidth + 1, 3},
                                     {expected::windowWidth, expected::windowHeight}};
    for (const auto& size : sizes) {
      XResizeWindow(display(), window_, size[0], size[1]);
      XSync(display(), False);
      sleepFor(Millis(60));
    }
    for (int i = 0; i < 5; ++i) {
      XClearArea(display(), window_, 0, 0, 0, 0, True);
    }
    // A window mapped over it and taken away again exposes what it covered.
    const Window cover =
        XCreateSimpleWindow(display(), DefaultRootWindow(display()), 50, 100, 400, 300, 0, 0, 0);
    XMapWindow(display(), cover);
    XSync(display(), False);
    sleepFor(Millis(50));
    XDestroyWindow(display(), cover);
    XSync(display(), False);
    pointInto(display(), window_);
  }

  // A frame that keeps memory, seen in the resident size over a steady
  // animation at one size with nothing else happening, after a first span
  // of frames to settle in. The rounds of the storm are no measure of it:
  // their resizes and exposures make Mesa and Xlib take and give back
  // buffers of several MB, and the resident size after a round went by the
  // order they came and went in (on a busy machine it differed by over 2 MB
  // from one round to another, up or down). A steady animation keeps
  // nothing once it has settled: its frames take and give back the same.
  // A leak of a frame grows it without end, though not smoothly: Mesa keeps
  // what frames leave in blocks it takes about a MB at a time (a display
  // list of 80 points made each frame and never deleted grew it by nothing
  // over one span of 250 frames and by over a MB over the next), so the
  // bound is on the growth over two spans together.
  void expectNoMemoryKeptPerFrame() const {
    // 5 s each at 50 frames a second.
    constexpr size_t span = 250;
    constexpr long boundKiB = 512;
    std::vector<long> resident;
    for (int at = 0; at < 3; ++at) {
      const size_t target = framesSoFar() + span;
      ASSERT_TRUE(waitUntil([&] { return framesSoFar() >= target; }, Millis(60000)))
          << "waited a minute for " << span << " more frames; " << framesSoFar() << " so far";
      resident.push_back(program_->process().residentKiB());
    }
    std::printf("soak: resident %ld, %ld, %ld KiB after spans of %zu frames\n", resident[0],
                resident[1], resident[2], span);
    EXPECT_LE(resident[2] - resident[0], boundKiB)
        << "resident memory grew by " << resident[2] - resident[0] << " KiB over " << 2 * span
        << " frames of a steady animation: " << resident[0] << ", " << resident[1] << ", "
        << resident[2] << " KiB after each " << span;
  }

  XServer server_;
  std::unique_ptr<ProgramUnderTest> program_;
  Window window_ = 0;
  std::unique_ptr<PausedProgram> paused_;
};

TEST_F(SoakTest, StaysUpAndStepsOncePerFrameThroughAnInputStorm) {
  const char* setting = std::getenv("QUORVANE_SOAK_SECONDS");
  const auto length = std::chrono::seconds(setting != nullptr ? std::atoi(setting) : 30);
  const auto end = std::chrono::steady_clock::now() + length;

  std::vector<long> residentAfterRound;
  int rounds = 0;
  while (std::chrono::steady_clock::now() < end || rounds < 2) {
    tapEveryKeyButQuit();
    // A held space repeats, and each repeat draws a frame.
    if (animating()) {
      tapKey(display(), keysymOf(expected::pauseKey));
    }
    const size_t beforeHold = framesSoFar();
    holdKey(keysymOf(expected::stepKey), Millis(1200));
    EXPECT_GT(takeInput().frames, long(beforeHold) + 2) << "held space, round " << rounds;
    holdKey(keysymOf(expected::pauseKey), Millis(1000));
    holdKey(XK_x, Millis(800));

    // The pause key an odd number of times flips the animation, an even number keeps it.
    const bool wasRunning = animating();
    for (int tap = 0; tap < 3; ++tap) {
      tapKey(display(), keysymOf(expected::pauseKey));
    }
    EXPECT_NE(animating(), wasRunning) << "round " << rounds;
    for (int tap = 0; tap < 4; ++tap) {
      tapKey(display(), keysymOf(expected::pauseKey));
    }
    EXPECT_NE(animating(), wasRunning) << "round " << rounds;

    // Ten spaces while paused draw ten frames, no more and no fewer. While
    // running, the animation's own frames (one each 20 ms) cannot be told
    // apart from the spaces': what is checked there is only that frames kept
    // coming and that the spaces left the animation running.
    for (int state = 0; state < 2; ++state) {
      const KeyHandled before = takeInput();
      for (int tap = 0; tap < 10; ++tap) {
        tapKey(display(), keysymOf(expected::stepKey));
      }
      const KeyHandled after = takeInput();
      const long drawn = after.framesAtIdle - before.framesAtIdle;
      if (before.idleDrew == 1) {
        EXPECT_GE(drawn, 10) << "spaces while running, round " << rounds;
        EXPECT_EQ(after.idleDrew, 1) << "spaces stopped the animation, round " << rounds;
      } else {
        EXPECT_EQ(drawn, 10) << "spaces while paused, round " << rounds;
      }
      tapKey(display(), keysymOf(expected::pauseKey));
    }

    clickAndDrag();
    resizeAndExpose();
    ASSERT_TRUE(program_->process().running()) << program_->process().errorOutput();
    takeInput();
    residentAfterRound.push_back(program_->process().residentKiB());
    ++rounds;
  }

  if (!animating()) {
    tapKey(display(), keysymOf(expected::pauseKey));
  }
  const size_t beforeRun = framesSoFar();
  EXPECT_TRUE(waitUntil([&] { return framesSoFar() > beforeRun + 10; }))
      << "waited 10 s for 10 more frames of the running animation: " << framesSoFar() - beforeRun
      << " came";
  // AddressSanitizer holds freed memory back in quarantine, so the resident
  // size grows by design there.
  if (!sanitizedBuild()) {
    expectNoMemoryKeptPerFrame();
  }

  tapKey(display(), keysymOf(expected::quitKey));
  EXPECT_EQ(program_->process().waitForExit(Millis(10000)), expected::exitStatusOfQ)
      << program_->process().errorOutput();

  // Every frame of the storm's, whatever the keys did (see firstFrameOffPhase).
  const std::vector<ProbeFrame> frames = program_->frames();
  EXPECT_EQ(firstFrameOffPhase(frames), 0) << "of " << frames.size() << " frames";
  const auto [least, most] =
      std::minmax_element(residentAfterRound.begin() + 1, residentAfterRound.end());
  std::printf("soak: %d rounds, %zu frames, resident %ld..%ld KiB after the rounds but the first\n",
              rounds, frames.size(), *least, *most);
}

}  // namespace
