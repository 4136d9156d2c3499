// The walk-through every stack's window takes.
#include "harness/walk_through.h"

#include <algorithm>
#include <utility>

#include "harness/picture.h"
#include "harness/program_under_test.h"

PausedProgram::PausedProgram(Display* display, Window window, Display* input, std::string probePath)
    : display_(display), window_(window), input_(input), probePath_(std::move(probePath)) {}

bool awaitHandled(const std::string& probePath, size_t& seen, int key, bool idle,
                  KeyHandled& handled) {
  return waitUntil([&] {
    // The log is read afresh at each poll, so a handled line passed over because its idle count
    // was still negative is looked at again.
    const ProbeLog log = readProbeLog(probePath);
    for (size_t at = seen; at < log.handled.size(); ++at) {
      if (log.handled[at].key == key && (!idle || log.handled[at].idleDrew >= 0)) {
        handled = log.handled[at];
        // With seen at 3 and the match at index 5, seen becomes 6: the next wait cannot be
        // answered by this line or an earlier one.
        seen = at + 1;
        return true;
      }
    }
    return false;
  });
}

bool PausedProgram::tap(int character, bool idle, KeyHandled& handled) {
  const bool control = character < ' ';
  // Setting the bits 0x60 turns a control character into its lower-case letter: Control-x is 24,
  // or 0x18, which gives 0x78, 'x', tapped with Control held.
  const unsigned long keysym =
      control ? keysymOf(char(character | 0x60)) : keysymOf(char(character));
  if (probePath_.empty()) {
    tapKey(input_, keysym, control);
    return false;
  }
  // Lines already in the log are skipped before the key goes in, so that an earlier tap of the
  // same key is not taken for this one. Done after the tap, this could skip the very line awaited.
  handledSeen_ = std::max(handledSeen_, readProbeLog(probePath_).handled.size());
  tapKey(input_, keysym, control);
  const bool came = awaitHandled(probePath_, handledSeen_, character, idle, handled);
  EXPECT_TRUE(came) << "waited 10 s for the probe's line that the program handled the key '"
                    << (control ? "Control-" : "") << char(keysym) << "'"
                    << (idle ? " and then called its idle handler" : "") << ", in vain";
  return came;
}

void PausedProgram::expectNoneSinceThePicture(const KeyHandled& handled, const char* key) const {
  // Taking off the frames the handler drew leaves the count just before the key: after a picture
  // of frame 12, a step that draws one has frames 13 and drew 1, and 12 matches.
  EXPECT_EQ(handled.frames - handled.drew, frames_)
      << "frames came while paused, after the picture of frame " << frames_
      << " and before the program handled " << key;
}

Image PausedProgram::pause() {
  KeyHandled handled;
  if (tap(expected::pauseKey, true, handled)) {
    EXPECT_EQ(handled.drew, 0) << "the pause key drew a frame";
    EXPECT_EQ(handled.idleDrew, 0)
        << "the idle call after the pause key was handled drew a frame: still running";
    // Counted at the idle call, the later of the two lines, so that picture waits for the last
    // frame known. If the tap failed, the old count stays.
    frames_ = handled.framesAtIdle;
  }
  return picture();
}

Image PausedProgram::step() {
  KeyHandled handled;
  if (!tap(expected::stepKey, false, handled)) {
    if (probePath_.empty()) {
      // The earlier picture is passed as a copy, because last_ itself is handed over to take the
      // new one.
      EXPECT_TRUE(held(steppedPicture(display_, window_, Image(last_), last_)));
    }
    return last_;
  }
  expectNoneSinceThePicture(handled, "a space");
  EXPECT_EQ(handled.drew, 1) << "a space drew " << handled.drew << " frames, not one";
  frames_ = handled.frames;
  return picture();
}

KeyHandled PausedProgram::inputTaken() {
  KeyHandled handled;
  if (!tap(ignoredCharacter, true, handled)) {
    return KeyHandled{};
  }
  return handled;
}

long PausedProgram::takeInput() {
  const KeyHandled handled = inputTaken();
  // Negative when the handled or idle line never came, and without a probe: frames_ then stays as
  // it was.
  if (handled.idleDrew < 0) {
    return 0;
  }
  EXPECT_EQ(handled.drew, 0) << "a key the program ignores drew a frame";
  EXPECT_EQ(handled.idleDrew, 0)
      << "the idle call after a key the program ignores drew a frame: not paused";
  // From a picture of frame 20 to an idle count of 22 this gives 2. Moving frames_ on to 22 keeps
  // the next key's check from counting those two as stray frames.
  const long since = handled.framesAtIdle - frames_;
  frames_ = handled.framesAtIdle;
  return since;
}

Image PausedProgram::picture() {
  if (probePath_.empty()) {
    EXPECT_TRUE(held(stillPicture(display_, window_, last_)));
  } else {
    EXPECT_TRUE(held(awaitFrame(display_, window_, frames_, last_)));
  }
  return last_;
}

void PausedProgram::expectHeld(const char* fault) {
  // Without a probe nothing but the window tells of a frame, and paused is
  // no more than a span without change: 300 ms, fifteen frames' pauses.
  if (probePath_.empty()) {
    sleepFor(Millis(300));
    EXPECT_PRED_FORMAT2(sameImage, capture(display_, window_), last_) << fault;
  }
}

void PausedProgram::resume() {
  KeyHandled handled;
  // frames_ is left alone here: the running animation soon outdates it, and the next pause sets it
  // anew.
  if (tap(expected::pauseKey, true, handled)) {
    expectNoneSinceThePicture(handled, "the pause key that resumes");
    EXPECT_EQ(handled.idleDrew, 1)
        << "the idle call after the pause key that resumes drew no frame";
  }
}

void walkThrough(const WalkThrough& walk, Program& program) {
  Display* const display = walk.display;
  const Window window = walk.window;
  PausedProgram paused(display, window, walk.input, walk.probePath);
  const auto step = [&] { return paused.step(); };

  Image picture = paused.pause();
  paused.expectHeld("the picture changed while paused");
  EXPECT_TRUE(held(checkColours(picture)));

  // One step from a picture whose ball is clear of the edges to one whose
  // ball is clear too: a ball cut by an edge has its centre elsewhere.
  Image stepped;
  // The break comes before picture moves on, so the two stay exactly one step apart, as checkStep
  // needs. After the try numbered 20, the 21st, the loop gives up and the checks below judge what
  // it has.
  for (int tries = 0;; ++tries) {
    picture = stepUntilBallClearOfEdges(picture, step);
    stepped = paused.step();
    if (ballClearOfEdges(findBall(stepped), stepped) || tries == 20) {
      break;
    }
    picture = stepped;
  }
  EXPECT_TRUE(held(checkBorder(picture)));
  EXPECT_TRUE(held(checkTrace(picture)));
  EXPECT_TRUE(held(checkStep(picture, stepped)));
  paused.expectHeld("a step drew more than one frame");
  // The caller's checks may step or resize, so the change that shows the resume is measured from
  // the picture they return, not from stepped.
  picture = walk.whilePaused ? walk.whilePaused(stepped, paused) : stepped;

  paused.resume();
  Image resumed;
  EXPECT_TRUE(held(changedPicture(display, window, picture, resumed))) << "did not resume";
  // A second change, measured from the first, tells a running animation from a single frame drawn
  // on resuming.
  Image running;
  EXPECT_TRUE(held(changedPicture(display, window, resumed, running))) << "did not keep running";

  tapKey(walk.input, keysymOf(expected::quitKey));
  EXPECT_EQ(program.waitForExit(walk.quitTimeout), expected::exitStatusOfQ)
      << program.errorOutput();
}

Image expectStretchedWhenResized(Display* display, Window window, PausedProgram& paused) {
  // Wider and flatter than the window, and still over the window's middle,
  // where the pointer was put: a focus that follows the pointer stays.
  const int width = expected::windowWidth * 5 / 4;
  // Multiplied before dividing, since 5 / 8 alone is 0 in integers: a height of 480 gives 300.
  const int height = expected::windowHeight * 5 / 8;
  XResizeWindow(display, window, width, height);
  XSync(display, False);
  // XSync only makes sure the server has the request; a window manager may carry it out later, so
  // the size is polled.
  EXPECT_TRUE(waitUntil([&] {
    const Image shot = capture(display, window);
    return shot.width == width && shot.height == height;
  })) << "not resized";
  // The program has the resize's events before the key tapped after it.
  paused.takeInput();
  // takeInput has moved the frame count past the resize's frames, so this picture is awaited at
  // the latest of them, not at one drawn for the old size.
  Image picture = stepUntilBallClearOfEdges(paused.picture(), [&] { return paused.step(); });
  EXPECT_TRUE(held(checkBorder(picture)));
  EXPECT_TRUE(held(checkBallSize(findBall(picture), width, height)));
  return picture;
}
