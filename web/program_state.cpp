// What the pages' toolkit reads of the program (web/toolkit.js): the pause
// between the starts of two animated frames and the program's own clock, so
// that it can sleep through the pause, and whether the program animates,
// which the page shows; and the way in to the idle handler, which may sleep:
// a sleep sets aside the stack of calls from the program's way in, which has
// to be one of its own exported functions, and takes it up again from there.
// And the program's keys, which the pages' buttons send and their words
// name, and which the workers press for the pages.
#include "figure/settings.h"
#include "shell/handlers.h"

extern "C" {
double quorvaneFramePauseMillis();
int quorvaneAnimating();
std::int32_t quorvaneElapsedMillis();
void quorvaneRunIdle(void (*idle)());
int quorvaneStepKey();
int quorvanePauseKey();
int quorvaneQuitKey();
}

double quorvaneFramePauseMillis() { return frameDelay * 1000.0; }

int quorvaneAnimating() { return animating != 0 ? 1 : 0; }

std::int32_t quorvaneElapsedMillis() { return elapsedMillis(); }

void quorvaneRunIdle(void (*idle)()) { idle(); }

int quorvaneStepKey() { return stepKey; }

int quorvanePauseKey() { return pauseKey; }

int quorvaneQuitKey() { return quitKey; }
