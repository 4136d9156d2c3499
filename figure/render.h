// Drawing of one frame: border, trace and ball, then one step of the animation.
#pragma once

// The picture's colours, as red, green and blue in [0, 1].
inline constexpr float backgroundColour[3] = {1.0f, 1.0f, 1.0f};
inline constexpr float borderColour[3] = {1.0f, 0.0f, 0.0f};
inline constexpr float traceColour[3] = {0.0f, 0.0f, 0.0f};
inline constexpr float markerColour[3] = {1.0f, 1.0f, 0.0f};

// Draws and shows the frame for the current phase, then advances the phase by
// one step. The toolkit's display handler, also called to step the animation.
void displayFrame();

// Draws the trace from the current phase and the ball on its newest sample.
void drawTrace();

// Draws a solid ball of the given radius centred on (x, y, z).
void drawMarker(double x, double y, double z, double radius);
