// The real program in a real window: Xvfb, freeglut and Mesa's software
// renderer, driven by key presses and pointer events through XTest.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <GL/glx.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>

#include "harness/image.h"
#include "harness/picture.h"
#include "harness/program_under_test.h"
#include "harness/walk_through.h"

namespace {

class WindowTest : public testing::Test {
 protected:
  static XServer& server() {
    static XServer shared;
    return shared;
  }
  static Display* display() { return server().display(); }

  // Starts the program, its frames watched by the probe, once its window
  // shows a frame, with the pointer inside it so that keys reach it.
  void start(const std::vector<std::string>& arguments = {}, const Environment& environment = {}) {
    Launch launch;
    launch.arguments = arguments;
    launch.environment = environment;
    program_ = std::make_unique<ProgramUnderTest>(server(), launch);
    window_ = program_->window();
    paused_ = std::make_unique<PausedProgram>(program_->paused());
  }

  Image shot() const { return capture(display(), window_); }

  Image changedFrom(const Image& from) const {
    Image changed;
    EXPECT_TRUE(held(changedPicture(display(), window_, from, changed)));
    return changed;
  }

  Image stepUntilBallClearOfEdges(const Image& picture) const {
    return ::stepUntilBallClearOfEdges(picture, [&] { return paused_->step(); });
  }

  std::unique_ptr<ProgramUnderTest> program_;
  Window window_ = 0;
  std::unique_ptr<PausedProgram> paused_;
};

TEST_F(WindowTest, HasADoubleBufferedRgbVisual) {
  start();
  XWindowAttributes attributes;
  XGetWindowAttributes(display(), window_, &attributes);
  XVisualInfo wanted;
  wanted.visualid = XVisualIDFromVisual(attributes.visual);
  int count = 0;
  XVisualInfo* visual = XGetVisualInfo(display(), VisualIDMask, &wanted, &count);
  ASSERT_NE(visual, nullptr);
  int doubleBuffered = 0;
  int rgba = 0;
  glXGetConfig(display(), visual, GLX_DOUBLEBUFFER, &doubleBuffered);
  glXGetConfig(display(), visual, GLX_RGBA, &rgba);
  XFree(visual);
  EXPECT_TRUE(doubleBuffered);
  EXPECT_TRUE(rgba);
}

TEST_F(WindowTest, ShowsBorderTraceAndBallOnWhite) {
  start();
  const Image picture = stepUntilBallClearOfEdges(paused_->pause());
  const int width = picture.width;
  const int height = picture.height;

  EXPECT_TRUE(held(checkColours(picture)));
  EXPECT_TRUE(held(checkBallSize(findBall(picture), width, height)));
  EXPECT_TRUE(held(checkBorder(picture)));
  EXPECT_TRUE(held(checkTrace(picture)));
  if (HasFailure()) {
    ADD_FAILURE() << "the picture is in " << keptForInspection(picture, "picture");
  }
}

TEST_F(WindowTest, PauseHoldsThePictureAndSpaceStepsOnce) {
  start();
  const Image first = shot();
  EXPECT_NE(changedFrom(first), first) << "not animating by itself";
  walkThrough(program_->walk(), program_->process());
}

TEST_F(WindowTest, OtherKeysAndThePointerChangeNothing) {
  start();
  const Image paused = paused_->pause();
  const WindowGeometry geometry = geometryOf(display(), window_);
  const int centreX = geometry.x + geometry.width / 2;
  const int centreY = geometry.y + geometry.height / 2;

  // The other case of the pause and quit keys is another character, and "b"
  // no key of the program's.
  static_assert(expected::stepKey != 'b' && expected::pauseKey != 'b' && expected::quitKey != 'b');
  const auto otherCase = [](char key) {
    return keysymOf(static_cast<char>(std::toupper(static_cast<unsigned char>(key))));
  };
  for (KeySym key :
       {otherCase(expected::pauseKey), otherCase(expected::quitKey), KeySym{XK_b},
        KeySym{XK_Return}, KeySym{XK_Escape}, KeySym{XK_Left}, KeySym{XK_F1}, KeySym{XK_1}}) {
    tapKey(display(), key);
  }
  for (unsigned int button : {1u, 2u, 3u, 4u, 5u}) {
    pressButton(display(), button, true);
    pressButton(display(), button, false);
  }
  // Drags with a button held.
  for (unsigned int button : {1u, 3u}) {
    pressButton(display(), button, true);
    for (int offset = 0; offset <= 100; offset += 10) {
      movePointer(display(), centreX + offset, centreY + offset / 2);
    }
    pressButton(display(), button, false);
  }
  pointInto(display(), window_);
  // Once a key tapped after them all is handled, they have all been taken.
  EXPECT_EQ(paused_->takeInput(), 0) << "frames drawn for other keys or the pointer";

  EXPECT_TRUE(program_->process().running());
  EXPECT_PRED_FORMAT2(sameImage, shot(), paused);
  tapKey(display(), keysymOf(expected::quitKey));
  EXPECT_EQ(program_->process().waitForExit(Millis(5000)), expected::exitStatusOfQ);
}

TEST_F(WindowTest, ResizingStretchesTheFigureToTheNewShape) {
  start();
  paused_->pause();
  // Wider and flatter than the window, and still over the window's middle,
  // where the pointer was put: the focus follows it.
  const int width = expected::windowWidth * 5 / 4;
  const int height = expected::windowHeight * 5 / 8;
  XResizeWindow(display(), window_, width, height);
  XSync(display(), False);
  ASSERT_TRUE(waitUntil([&] {
    const Image resized = shot();
    return resized.width == width && resized.height == height;
  })) << "waited for the window to show "
      << width << " x " << height;
  // The program has the resize's events before a key tapped after it.
  paused_->takeInput();
  const Image picture = stepUntilBallClearOfEdges(paused_->picture());
  ASSERT_EQ(picture.height, height);

  EXPECT_TRUE(held(checkBorder(picture)));

  // Wider and flatter than the view box: the ball becomes an ellipse.
  const Ball ball = findBall(picture);
  EXPECT_TRUE(held(checkBallSize(ball, width, height)));
  EXPECT_FALSE(parametersNear(ball.centre, picture.width, picture.height, 1.0).empty());
}

// A command line and environment the toolkit accepts: the window is the one
// the program asks for, since it asks after the toolkit has read its options.
struct StartingCase {
  const char* name;
  std::vector<std::string> arguments;
  bool displayOnCommandLine;  // DISPLAY unset, the server named by -display
  bool iconicHint;
};

// The words of a command line as a shell would show them.
std::string commandLine(const std::vector<std::string>& arguments) {
  std::string words;
  for (const std::string& argument : arguments) {
    words += words.empty() ? "" : " ";
    words += argument.empty() ? "''" : argument;
  }
  return words.empty() ? "no arguments" : words;
}

// Cases read in test output as what they run, not as their bytes.
// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for
void PrintTo(const StartingCase& c, std::ostream* out) {
  *out << commandLine(c.arguments)
       << (c.displayOnCommandLine ? ", the display named by -display, DISPLAY unset" : "")
       << (c.iconicHint ? ", iconic hint" : "");
}

class StartsWithTest : public WindowTest, public testing::WithParamInterface<StartingCase> {};

TEST_P(StartsWithTest, OpensTheWindowAsAskedAndRuns) {
  const StartingCase& c = GetParam();
  std::vector<std::string> arguments = c.arguments;
  Environment environment;
  if (c.displayOnCommandLine) {
    arguments.insert(arguments.begin(), {"-display", server().name()});
    environment["DISPLAY"] = std::nullopt;
  }
  start(arguments, environment);

  const WindowGeometry geometry = geometryOf(display(), window_);
  EXPECT_EQ(titleOf(display(), window_), expected::title);
  EXPECT_EQ(geometry.width, expected::windowWidth);
  EXPECT_EQ(geometry.height, expected::windowHeight);
  EXPECT_EQ(geometry.x, expected::windowX);
  EXPECT_EQ(geometry.y, expected::windowY);
  // With no window manager to act on it, -iconic only leaves its hint.
  XWMHints* hints = XGetWMHints(display(), window_);
  ASSERT_NE(hints, nullptr);
  EXPECT_EQ((hints->flags & StateHint) != 0 && hints->initial_state == IconicState, c.iconicHint);
  XFree(hints);

  const Image first = shot();
  EXPECT_NE(changedFrom(first), first) << "not animating";
  tapKey(display(), keysymOf(expected::quitKey));
  EXPECT_EQ(program_->process().waitForExit(Millis(5000)), expected::exitStatusOfQ);
}

const StartingCase startingCases[] = {
    {"Nothing", {}, false, false},
    {"DisplayOption", {}, true, false},
    {"Geometry", {"-geometry", "10x10+5+5"}, false, false},
    {"BadGeometry", {"-geometry", "garbage"}, false, false},
    {"Iconic", {"-iconic"}, false, true},
    {"Sync", {"-sync"}, false, false},
    {"GlDebug", {"-gldebug"}, false, false},
    {"Direct", {"-direct"}, false, false},
    {"UnknownWords", {"hello", "--help", "-x", "@#$%^&*()", "", "-q"}, false, false},
    {"AllTogether",
     {"-geometry", "10x10+5+5", "-iconic", "-sync", "-gldebug", "extra"},
     true,
     true},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, StartsWithTest, testing::ValuesIn(startingCases),
                         [](const testing::TestParamInfo<StartingCase>& testCase) {
                           return testCase.param.name;
                         });

// Where the toolkit cannot start, it says why and the process exits with a
// failure status of its own, promptly, without a crash.
struct FailingCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* display;  // "" to unset DISPLAY, null for the test's server
  const char* message;
};

// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for
void PrintTo(const FailingCase& c, std::ostream* out) {
  *out << commandLine(c.arguments)
       << (c.display == nullptr ? ", the test's display"
           : *c.display == '\0' ? ", DISPLAY unset"
                                : std::string(", DISPLAY=") + c.display);
}

class FailsToStartTest : public WindowTest, public testing::WithParamInterface<FailingCase> {};

TEST_P(FailsToStartTest, ReportsAndExitsPromptly) {
  const FailingCase& c = GetParam();
  // No window to wait for, nor a frame.
  Launch launch;
  launch.arguments = c.arguments;
  launch.probe.clear();
  launch.title.clear();
  if (c.display != nullptr) {
    launch.environment["DISPLAY"] =
        *c.display != '\0' ? std::optional<std::string>(c.display) : std::nullopt;
  }
  ProgramUnderTest started(server(), launch);
  Program& program = started.process();
  // Long enough for a sanitized start on a busy machine; a hang never ends.
  const int status = program.waitForExit(Millis(10000));
  EXPECT_GT(status, 0) << "-1: still running after 10 s, or killed by a signal";
  EXPECT_NE(program.errorOutput().find(c.message), std::string::npos) << program.errorOutput();
}

const FailingCase failingCases[] = {
    {"NoDisplay", {}, "", "failed to open display"},
    {"NoServerOnDisplay", {}, ":4242", "failed to open display"},
    {"GarbageDisplayOption", {"-display", ":garbage"}, nullptr, "failed to open display"},
    {"DisplayOptionWithoutName",
     {"-display"},
     nullptr,
     "-display parameter must be followed by display name"},
    {"GeometryOptionWithoutValue",
     {"-geometry"},
     nullptr,
     "-geometry parameter must be followed by window geometry settings"},
    // The test's server offers no indirect rendering.
    {"IndirectRendering", {"-indirect"}, nullptr, "Unable to create OpenGL"},
};

INSTANTIATE_TEST_SUITE_P(Conditions, FailsToStartTest, testing::ValuesIn(failingCases),
                         [](const testing::TestParamInfo<FailingCase>& testCase) {
                           return testCase.param.name;
                         });

}  // namespace
