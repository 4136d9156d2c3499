// The window the program opens.
#pragma once

// The window's size and the screen position of its top-left corner, in pixels.
inline constexpr int windowWidth = 640;
inline constexpr int windowHeight = 480;
inline constexpr int windowX = 100;
inline constexpr int windowY = 150;
