// The walk-through every stack's window takes, through the keys a user
// presses: the pause key pauses, and the picture holds, of the figure's
// colours alone, mostly white; steps move the ball clear of the window's
// edges, where the border and the trace are checked; one more step moves the
// ball one sample along the curve, still clear of the edges, and draws one
// frame; the pause key resumes, and the animation keeps running; the quit
// key ends the program with the status it is expected to.
#pragma once

#include <functional>
#include <string>

#include "harness/frame_log.h"
#include "harness/image.h"
#include "harness/process.h"

// Waits, bounded, for the frame probe's line that the program handled the
// character `key`, the first at or after its `seen`th handled line, and
// where `idle` for the idle line after it; then moves `seen` past it and
// gives it in `handled`. False if it did not come within 10 s.
bool awaitHandled(const std::string& probePath, size_t& seen, int key, bool idle,
                  KeyHandled& handled);

// The program paused and stepped by its keys, each picture of the window
// taken once the frame probe (frame_probe.cpp) says the key was handled and
// the window shows the frame it recorded last; each check of what did not
// happen is a count of the probe's frames up to the next key handled. A
// step must draw exactly one frame, and no frame may come between the
// picture and the next key but those it draws. Without a probe (the Windows
// build under Wine) the window is the only sign: a picture is taken once
// it stops changing, and what did not happen is a span without change.
// Each check that fails adds a failure, saying what it waited for.
class PausedProgram {
 public:
  // Keys go in at `input`, the window is read at `display`; `probePath` is
  // the probe's file, empty for none.
  PausedProgram(Display* display, Window window, Display* input, std::string probePath);

  // Taps the pause key: once it is handled and the idle call after it drew
  // nothing, the picture of the last frame.
  Image pause();
  // Taps space: once handled, the picture of its frame.
  Image step();
  // Taps a key the program ignores: once it is handled and the idle call
  // after it drew nothing, all input before it has been taken; the frames
  // drawn since the last picture (by a resize, say), or 0 without a probe.
  long takeInput();
  // Taps the key the program ignores, paused or running, and waits for its
  // handled line and the idle line after it: all input before it has been
  // taken. That handling, whose idleDrew tells whether the animation runs;
  // -1 there, with a failure added, if it never came (or without a probe).
  KeyHandled inputTaken();
  // The picture of the last frame recorded (without a probe, once the
  // window stops changing); the frames a later key finds are counted from
  // it.
  Image picture();
  // Without a probe, that the window still shows the last picture after a
  // span; with one this is checked at the next key, by the count.
  void expectHeld(const char* fault);
  // Taps the pause key to resume: once handled, the idle call after it must
  // draw a frame.
  void resume();
  // The frames the probe has recorded up to the last picture.
  long frames() const { return frames_; }

 private:
  // Taps the key and waits for its handled line, and the idle line after
  // it where `idle`; false, with a failure added, if it does not come.
  // A character below a space is typed as Control and its letter.
  bool tap(int character, bool idle, KeyHandled& handled);
  // Adds a failure if frames came between the last picture and `handled`'s
  // key other than those its handler drew.
  void expectNoneSinceThePicture(const KeyHandled& handled, const char* key) const;

  Display* display_;
  Window window_;
  Display* input_;
  std::string probePath_;
  size_t handledSeen_ = 0;
  long frames_ = 0;
  Image last_;
};

// The character a test types to learn from its handled line that the
// program has taken the input before it: Control-x, which the program
// ignores, and which no key of the keyboard types alone, so that it is not
// mistaken for one of an input storm's keys (soak_test).
inline constexpr int ignoredCharacter = 'x' & 0x1f;

struct WalkThrough {
  // Where the window is read, and where the keys go in (a compositor's
  // seat is on another display than its clients' windows).
  Display* display = nullptr;
  Display* input = nullptr;
  Window window = 0;
  // The frame probe's file, empty where the program runs without it.
  std::string probePath;
  // The caller's own checks, paused, one step after `stepped` was taken
  // (what a compositor shows, a resize), with the paused program to step:
  // the window's picture when they are done.
  std::function<Image(const Image& stepped, PausedProgram& paused)> whilePaused;
  // How long the program may take to end after the quit key.
  Millis quitTimeout{5000};
};

// Walks the program through it; each check that fails adds a failure.
void walkThrough(const WalkThrough& walk, Program& program);

// A phase a desktop's walk-through adds while paused (its `whilePaused`),
// where the window manager carries out a client's resize: it stretches the
// figure to the new size: the window is made 5/4 as wide and 5/8 as tall
// (800 x 300), and once it shows that size and the program has taken the
// resize, stepped until the ball
// can be measured; its border and its ball's size are checked there. The
// picture once done.
Image expectStretchedWhenResized(Display* display, Window window, PausedProgram& paused);
