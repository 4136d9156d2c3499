// Reading the figure back from a screenshot of the window.
#include "support/picture.h"

#include <cmath>

namespace {
// Measures a captured image so that tests can judge the drawn figure: how many pixels have a
// colour, whether the border is intact, where the ball lies and which colours surround a point.
// Positions are in window pixels with y growing downwards. curveInWindow maps a curve parameter to
// such a position, and parametersNear searches that mapping backwards.
const double pi = std::acos(-1.0);
}

int countColour(const Image& image, std::uint32_t colour) {
  int count = 0;
  for (std::uint32_t pixel : image.pixels) {
    count += pixel == colour ? 1 : 0;
  }
  return count;
}

int countOtherColours(const Image& image) {
  int count = 0;
  for (std::uint32_t pixel : image.pixels) {
    count += pixel != white && pixel != black && pixel != red && pixel != yellow ? 1 : 0;
  }
  return count;
}

// Returns an empty string when all four edges pass; otherwise the failing ones are joined with
// semicolons. Corner pixels belong to two edges and count in both.
std::string borderFault(const Image& image) {
  struct Edge {
    const char* name;
    int x, y, dx, dy, length;
  };
  const int w = image.width;
  const int h = image.height;
  const Edge edges[] = {{"top", 0, 0, 1, 0, w},
                        {"bottom", 0, h - 1, 1, 0, w},
                        {"left", 0, 0, 0, 1, h},
                        {"right", w - 1, 0, 0, 1, h}};
  std::string fault;
  for (const Edge& edge : edges) {
    int redPixels = 0;
    int otherPixels = 0;
    for (int i = 0; i < edge.length; ++i) {
      const std::uint32_t pixel = image.at(edge.x + i * edge.dx, edge.y + i * edge.dy);
      redPixels += pixel == red ? 1 : 0;
      // The curve touches the edges, so the trace covers short stretches.
      otherPixels += pixel != red && pixel != black ? 1 : 0;
    }
    // More than 80 percent must be red and the rest black: of 400 pixels, 320 red fail and 321
    // pass. An edge of length 0 fails too.
    if (otherPixels > 0 || redPixels <= edge.length * 8 / 10) {
      fault += std::string(fault.empty() ? "" : "; ") + edge.name + " edge: " +
               std::to_string(redPixels) + " of " + std::to_string(edge.length) + " red, " +
               std::to_string(otherPixels) + " neither red nor black";
    }
  }
  return fault;
}

Ball findBall(const Image& image) {
  Ball ball;
  // Starting past the last column and row lets the first yellow pixel replace both.
  ball.left = image.width;
  ball.top = image.height;
  double sumX = 0.0;
  double sumY = 0.0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.at(x, y) != yellow) {
        continue;
      }
      ++ball.area;
      // A pixel covers a unit square, so a lone one in column 10 has its centre at 10.5.
      sumX += x + 0.5;
      sumY += y + 0.5;
      ball.left = std::min(ball.left, x);
      ball.right = std::max(ball.right, x);
      ball.top = std::min(ball.top, y);
      ball.bottom = std::max(ball.bottom, y);
    }
  }
  if (ball.area > 0) {
    ball.centre = {sumX / ball.area, sumY / ball.area};
  }
  return ball;
}

bool ballClearOfEdges(const Ball& ball, const Image& image) {
  // At least three pixels stay free on each side: at width 400, left is 3 or more and right 396 or
  // less.
  return ball.area > 0 && ball.left > 2 && ball.top > 2 && ball.right < image.width - 3 &&
         ball.bottom < image.height - 3;
}

Point curveInWindow(double s, int width, int height) {
  const double x = std::cos(5.0 * s) * 4.0;
  const double y = std::sin(3.0 * s) * 3.0;
  // In a 400 by 300 window, s = 0 gives the curve point (4, 0) and so (400, 150); subtracting y
  // from 3 turns the upward axis down.
  return {(x + 4.0) / 8.0 * width, (3.0 - y) / 6.0 * height};
}

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::vector<double> parametersNear(Point where, int width, int height, double tolerance) {
  // A fine scan, keeping the closest parameter of each run of near ones.
  const int steps = 200000;
  std::vector<double> found;
  double best = 0.0;
  double bestDistance = tolerance;
  bool inRun = false;
  for (int i = 0; i <= steps; ++i) {
    const double s = 2.0 * pi * i / steps;
    const double d = distance(curveInWindow(s, width, height), where);
    if (d <= tolerance) {
      // The first sample of a run is taken even when it lies exactly at the tolerance; later ones
      // must be closer.
      if (!inRun || d < bestDistance) {
        best = s;
        bestDistance = d;
      }
      inRun = true;
    } else if (inRun) {
      found.push_back(best);
      inRun = false;
      bestDistance = tolerance;
    }
  }
  // A run that reaches s = 2 pi has no distant sample after it to close it.
  if (inRun) {
    found.push_back(best);
  }
  return found;
}

bool colourNear(const Image& image, Point where, int radius, std::uint32_t colour) {
  // Truncation picks the pixel containing the point; radius 2 then searches 5 by 5 pixels around
  // it.
  const int cx = int(where.x);
  const int cy = int(where.y);
  for (int y = cy - radius; y <= cy + radius; ++y) {
    for (int x = cx - radius; x <= cx + radius; ++x) {
      if (x >= 0 && y >= 0 && x < image.width && y < image.height && image.at(x, y) == colour) {
        return true;
      }
    }
  }
  return false;
}
