// The real program on the stacks users have: three of Mesa's drivers, and
// every desktop of the table (desktops/kinds.cpp): the X window managers,
// and the Wayland compositors of weston, GNOME, KDE Plasma and sway,
// running it through their X servers.
// One walk-through for each: the window, the picture, the keys, the pace,
// and the ways out.
#include <gtest/gtest.h>

#include <cstdio>

#include "harness/compositor.h"
#include "harness/desktop.h"
#include "harness/frame_log.h"
#include "harness/image.h"
#include "harness/picture.h"
#include "harness/program_under_test.h"
#include "harness/walk_through.h"

namespace {

struct Stack {
  const char* name;
  // The desktop's name in the table of desktops.
  const char* desktop;
  // Environment changes that choose the OpenGL driver.
  Environment driver;
  // What the program's own context must report as its renderer: Mesa falls
  // back to llvmpipe silently when a driver cannot serve.
  const char* renderer;
  // The processor the arm64 build runs on under emulation, or none for this
  // machine's own build.
  const char* emulatedCpu = nullptr;
};

// How a stack's program starts: this machine's build, or the arm64
// package's program, from a root of the package and its Depends alone, under
// qemu-user, with its own build of the probe; with the stack's driver, and
// the probe where `probed`.
Launch launchFor(const Stack& stack, bool probed) {
  Launch launch;
#ifdef QUORVANE_ARM64_ROOT
  if (stack.emulatedCpu != nullptr) {
    launch.command = {QEMU_AARCH64,        "-L",
                      QUORVANE_ARM64_ROOT, "-cpu",
                      stack.emulatedCpu,   QUORVANE_ARM64_ROOT "/usr/bin/quorvane"};
    launch.probe = QUORVANE_ARM64_PROBE;
  }
#endif
  if (!probed) {
    launch.probe.clear();
  }
  launch.environment = stack.driver;
  return launch;
}

// Names the case in test output, in place of its bytes.
// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for
void PrintTo(const Stack& stack, std::ostream* out) { *out << stack.name; }

// In the Xvfb, with no window manager.
const Stack drivers[] = {
    {"Llvmpipe", "Xvfb", {}, "llvmpipe"},
    {"Softpipe", "Xvfb", {{"GALLIUM_DRIVER", "softpipe"}}, "softpipe"},
    {"ZinkOnLavapipe",
     "Xvfb",
     {{"GALLIUM_DRIVER", std::nullopt}, {"MESA_LOADER_DRIVER_OVERRIDE", "zink"}},
     "zink"},
};

// The arm64 build in the Xvfb, on the cores of the Raspberry Pi 3, 4 and 5.
[[maybe_unused]] const Stack arm64Boards[] = {
    {"CortexA53", "Xvfb", {}, "llvmpipe", "cortex-a53"},
    {"CortexA72", "Xvfb", {}, "llvmpipe", "cortex-a72"},
    {"CortexA76", "Xvfb", {}, "llvmpipe", "cortex-a76"},
};

// The desktops of the table in a suite, with llvmpipe under the program;
// those with a close action of their own, for the closing cases.
std::vector<Stack> stacksIn(DesktopSuite suite, unsigned cases = DesktopCase::walkThrough) {
  std::vector<Stack> stacks;
  for (const DesktopKind& kind : desktopKindsWhere([&](const DesktopKind& kind) {
         return kind.suite == suite && (kind.cases & cases) == cases;
       })) {
    stacks.push_back({kind.name, kind.name, {}, "llvmpipe"});
  }
  return stacks;
}

class StackTest : public testing::TestWithParam<Stack> {
 protected:
  void SetUp() override {
    desktop_ = desktopKindNamed(GetParam().desktop).start(server_);
    if (desktop_->group() != 0) {
      watchdog_.guard(desktop_->group());
    }
  }

  void TearDown() override {
    EXPECT_FALSE(watchdog_.fired()) << "the walk-through overran and was ended";
  }

  Display* display() const { return desktop_->clientDisplay(); }

  // The program on the desktop, its window showing a frame; the watchdog
  // guards it from then on.
  std::unique_ptr<ProgramUnderTest> start(bool probed) {
    auto program =
        std::make_unique<ProgramUnderTest>(desktop_->host(), launchFor(GetParam(), probed));
    watchdog_.guard(program->process().group());
    return program;
  }

  // Reports the frame rate and the cost of a frame over a second's frames
  // of the running animation.
  static void reportPace(const ProgramUnderTest& program) {
    const auto frames = [&] { return program.frames().size(); };
    const size_t before = frames();
    const size_t second = size_t(1000 / expected::frameDelayMs);
    ASSERT_TRUE(waitUntil([&] { return frames() > before + second; }))
        << "waited 10 s for " << second + 1 << " frames of the running animation; "
        << frames() - before << " came";
    const std::vector<ProbeFrame> all = program.frames();
    const ProbeFrame& first = all[before];
    const ProbeFrame& last = all.back();
    const double seconds = double(last.swappedNanos - first.swappedNanos) / 1e9;
    const double framesPerSecond = double(all.size() - before - 1) / seconds;
    double drawing = 0.0;
    for (size_t i = before; i < all.size(); ++i) {
      drawing += double(all[i].swappedNanos - all[i].startNanos);
    }
    const double frameMillis = drawing / double(all.size() - before) / 1e6;
    std::printf("%s: %.1f frames a second, %.2f ms a frame\n", GetParam().name, framesPerSecond,
                frameMillis);
    RecordProperty("frames_per_second", std::to_string(framesPerSecond));
    RecordProperty("frame_ms", std::to_string(frameMillis));
  }

  XServer server_;
  std::unique_ptr<Desktop> desktop_;
  // Ends the desktop and the program if a walk-through overruns, so that an
  // X request held up for good (by a grabbed server, or a stuck compositor)
  // fails the test instead of hanging it.
  Watchdog watchdog_{Millis(150000)};
};

TEST_P(StackTest, ShowsTheFigureAndAnswersTheKeys) {
  const Stack& stack = GetParam();
  std::unique_ptr<ProgramUnderTest> program = start(true);
  const Window window = program->window();

  EXPECT_EQ(titleOf(display(), window), expected::title);
  WindowGeometry client = geometryOf(display(), window);
  Placement placement = desktop_->placement(window);
  if (placement.clientArea) {
    // Placed as the desktop decides once it has placed it: sway tiles a
    // window after mapping it.
    const auto placed = [&] {
      placement = desktop_->placement(window);
      client = geometryOf(display(), window);
      const WindowGeometry& area = *placement.clientArea;
      return client.x == area.x && client.y == area.y && client.width == area.width &&
             client.height == area.height;
    };
    EXPECT_TRUE(waitUntil(placed, Millis(5000)))
        << "client area " << client.width << " x " << client.height << " at (" << client.x << ", "
        << client.y << ") where " << placement.clientArea->width << " x "
        << placement.clientArea->height << " at (" << placement.clientArea->x << ", "
        << placement.clientArea->y << ") was expected: " << placement.basis;
    std::printf("%s: client area at (%d, %d), %s\n", stack.name, client.x, client.y,
                placement.basis.c_str());
  } else {
    EXPECT_EQ(client.width, expected::windowWidth);
    EXPECT_EQ(client.height, expected::windowHeight);
  }
  // The X window managers put the frame's corner where the program asks for
  // the window; the compositors place windows themselves.
  if (placement.frameWhereAsked) {
    XWindowAttributes frame;
    XGetWindowAttributes(display(), desktop_->frameOf(window), &frame);
    EXPECT_EQ(frame.x, expected::windowX);
    EXPECT_EQ(frame.y, expected::windowY);
  }

  ASSERT_TRUE(waitUntil([&] { return !readRenderer(program->probePath()).empty(); }))
      << "waited 10 s for the probe's line naming the renderer: "
      << program->process().errorOutput();
  const std::string renderer = readRenderer(program->probePath());
  EXPECT_NE(renderer.find(stack.renderer), std::string::npos) << renderer;
  RecordProperty("renderer", renderer);

  // A click gives the window the focus where the desktop wants one.
  ASSERT_TRUE(desktop_->focus(window)) << "the window never took a key typed at the seat";
  reportPace(*program);

  // Paused, only a space draws a frame, and each draws one.
  WalkThrough walk = program->walk();
  walk.whilePaused = [&](const Image& stepped, PausedProgram& paused) {
    if (const auto* compositor = dynamic_cast<const Compositor*>(desktop_.get())) {
      expectCompositorShows(*compositor, window, stepped);
    }
    if (!desktop_->carriesOutResizes()) {
      return stepped;
    }
    return expectStretchedWhenResized(display(), window, paused);
  };
  walkThrough(walk, program->process());
  // Every frame of the walk-through's (see firstFrameOffPhase).
  EXPECT_EQ(firstFrameOffPhase(program->frames()), 0);
}

// Closing the window from the window manager is the program's other way out:
// the toolkit ends the process with success. GNOME and KDE close it through
// their window manager, as a panel asks; sway with its own command.
class WindowManagerTest : public StackTest {};

TEST_P(WindowManagerTest, EndsTheProgramByClosingItsWindow) {
  std::unique_ptr<ProgramUnderTest> program = start(false);

  const auto closing = std::chrono::steady_clock::now();
  desktop_->closeWindow(program->window());
  EXPECT_EQ(program->process().waitForExit(Millis(5000)), expected::exitStatusOfClosedWindow)
      << program->process().errorOutput();
  const auto took = std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - closing);
  std::printf("%s: ended %lld ms after the close\n", GetParam().name,
              static_cast<long long>(took.count()));
  RecordProperty("close_ms", std::to_string(took.count()));
}

std::string nameOf(const testing::TestParamInfo<Stack>& testCase) { return testCase.param.name; }

INSTANTIATE_TEST_SUITE_P(Drivers, StackTest, testing::ValuesIn(drivers), nameOf);
INSTANTIATE_TEST_SUITE_P(WindowManagers, StackTest,
                         testing::ValuesIn(stacksIn(DesktopSuite::windowManagers)), nameOf);
INSTANTIATE_TEST_SUITE_P(Wayland, StackTest, testing::ValuesIn(stacksIn(DesktopSuite::wayland)),
                         nameOf);
INSTANTIATE_TEST_SUITE_P(Desktops, StackTest, testing::ValuesIn(stacksIn(DesktopSuite::desktops)),
                         nameOf);
#ifdef QUORVANE_ARM64_ROOT
INSTANTIATE_TEST_SUITE_P(Arm64, StackTest, testing::ValuesIn(arm64Boards), nameOf);
#endif
INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowManagerTest,
                         testing::ValuesIn(stacksIn(DesktopSuite::windowManagers,
                                                    DesktopCase::closing)),
                         nameOf);
INSTANTIATE_TEST_SUITE_P(Desktops, WindowManagerTest,
                         testing::ValuesIn(stacksIn(DesktopSuite::desktops, DesktopCase::closing)),
                         nameOf);

}  // namespace
