// What the page's toolkit reads of the program (web/toolkit.js): the pause
// between the starts of two animated frames, so that it can sleep through
// most of it, and whether the program animates, which the page shows.
#include "figure/settings.h"

extern "C" {
double quorvaneFramePauseMillis();
int quorvaneAnimating();
}

double quorvaneFramePauseMillis() { return frameDelay * 1000.0; }

int quorvaneAnimating() { return animating != 0 ? 1 : 0; }
