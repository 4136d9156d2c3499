// The real program through rounds of an input storm: every key on the
// keyboard but "q", held keys that repeat, pointer clicks and drags, resizes
// and exposures. Bounded in time by QUORVANE_SOAK_SECONDS (30 by default).
#include <gtest/gtest.h>
// After the test framework: Xlib defines macros such as None and Bool.
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <initializer_list>

#include "harness/frame_log.h"
#include "harness/program_under_test.h"

namespace {

class SoakTest : public testing::Test {
 protected:
  void SetUp() override {
    probePath_ = temporaryPath("quorvane-soak");
    Environment environment = environmentFor(server_, {frameProbeLibrary()});
    environment["QUORVANE_PROBE_FILE"] = probePath_;
    program_ = std::make_unique<Program>(programCommand(), environment);
    window_ = findWindow(display(), expected::title, windowTimeout);
    ASSERT_NE(window_, 0u) << program_->errorOutput();
    pointInto(display(), window_);
  }

  void TearDown() override {
    program_.reset();
    unlink(probePath_.c_str());
  }

  Display* display() const { return server_.display(); }
  size_t framesSoFar() const { return readFrames(probePath_).size(); }

  void holdKey(KeySym key, Millis duration) const {
    const KeyCode code = XKeysymToKeycode(display(), key);
    XTestFakeKeyEvent(display(), code, True, CurrentTime);
    XSync(display(), False);
    sleepFor(duration);
    XTestFakeKeyEvent(display(), code, False, CurrentTime);
    XSync(display(), False);
  }

  // Taps every key code the keyboard map gives, except those that type "q",
  // then undoes any lock (Caps Lock, Num Lock) that the taps left on.
  void tapEveryKeyButQ() const {
    // Either case of the letter, since Caps Lock may be left on by a tap.
    const auto typesQuit = [](KeySym typed) {
      return typed == KeySym(std::tolower(int(quitKey))) ||
             typed == KeySym(std::toupper(int(quitKey)));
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

  void resizeAndExpose() const {
    const unsigned int sizes[][2] = {{320, 240}, {1, 1}, {1200, 1000}, {641, 3}, {640, 480}};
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

  bool animating() const {
    const size_t before = framesSoFar();
    sleepFor(Millis(500));
    return framesSoFar() > before + 2;
  }

  XServer server_;
  std::unique_ptr<Program> program_;
  Window window_ = 0;
  std::string probePath_;
};

TEST_F(SoakTest, StaysUpAndStepsOncePerFrameThroughAnInputStorm) {
  const char* setting = std::getenv("QUORVANE_SOAK_SECONDS");
  const auto length = std::chrono::seconds(setting != nullptr ? std::atoi(setting) : 30);
  const auto end = std::chrono::steady_clock::now() + length;

  std::vector<long> residentAfterRound;
  int rounds = 0;
  while (std::chrono::steady_clock::now() < end || rounds < 2) {
    tapEveryKeyButQ();
    // A held space repeats, and each repeat draws a frame.
    if (animating()) {
      tapKey(display(), pauseKey);
    }
    const size_t beforeHold = framesSoFar();
    holdKey(stepKey, Millis(1200));
    sleepFor(Millis(200));
    EXPECT_GT(framesSoFar(), beforeHold + 2) << "held space, round " << rounds;
    holdKey(pauseKey, Millis(1000));
    holdKey(XK_x, Millis(800));

    // "a" an odd number of times flips the animation, an even number keeps it.
    const bool wasRunning = animating();
    for (int tap = 0; tap < 3; ++tap) {
      tapKey(display(), pauseKey);
    }
    EXPECT_NE(animating(), wasRunning) << "round " << rounds;
    for (int tap = 0; tap < 4; ++tap) {
      tapKey(display(), pauseKey);
    }
    EXPECT_NE(animating(), wasRunning) << "round " << rounds;

    // Spaces while paused and while running each draw a frame: paused, the
    // ten spaces' frames are all there are; running, the animation's own
    // frames come on top of them, so ten is the least there can be.
    for (int state = 0; state < 2; ++state) {
      const bool running = animating();
      const size_t before = framesSoFar();
      for (int tap = 0; tap < 10; ++tap) {
        tapKey(display(), stepKey);
      }
      sleepFor(Millis(300));
      if (running) {
        EXPECT_GE(framesSoFar(), before + 10) << "spaces while running, round " << rounds;
      } else {
        EXPECT_EQ(framesSoFar(), before + 10) << "spaces while paused, round " << rounds;
      }
      tapKey(display(), pauseKey);
    }

    clickAndDrag();
    resizeAndExpose();
    ASSERT_TRUE(program_->running()) << program_->errorOutput();
    sleepFor(Millis(300));
    residentAfterRound.push_back(program_->residentKiB());
    ++rounds;
  }

  if (!animating()) {
    tapKey(display(), pauseKey);
  }
  const size_t beforeRun = framesSoFar();
  sleepFor(Millis(1000));
  EXPECT_GT(framesSoFar(), beforeRun + 10) << "frames stopped coming";

  tapKey(display(), quitKey);
  EXPECT_EQ(program_->waitForExit(Millis(10000)), expected::exitStatusOfQ)
      << program_->errorOutput();

  const std::vector<ProbeFrame> frames = readFrames(probePath_);
  EXPECT_EQ(firstFrameOffPhase(frames), -1) << "of " << frames.size() << " frames";
  const auto [least, most] =
      std::minmax_element(residentAfterRound.begin() + 1, residentAfterRound.end());
  std::printf("soak: %d rounds, %zu frames, resident %ld..%ld KiB after the first round\n", rounds,
              frames.size(), *least, *most);
  // AddressSanitizer holds freed memory back in quarantine, so the resident
  // size grows by design there.
  if (!sanitizedBuild()) {
    std::string sizes;
    for (long kib : residentAfterRound) {
      sizes += (sizes.empty() ? "" : ", ") + std::to_string(kib);
    }
    EXPECT_LE(*most - *least, 2048) << "resident memory grew: " << sizes << " KiB";
  }
}

}  // namespace
