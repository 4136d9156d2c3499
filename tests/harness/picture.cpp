// Reading the figure back from a screenshot of the window.
// Before Xlib, which defines macros such as None and Bool.
#include <gtest/gtest.h>

#include "harness/picture.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "harness/expected.h"

namespace {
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
    if (otherPixels > 0 || redPixels <= edge.length * 8 / 10) {
      fault += std::string(fault.empty() ? "" : "; ") + edge.name +
               " edge: " + std::to_string(redPixels) + " of " + std::to_string(edge.length) +
               " red, " + std::to_string(otherPixels) + " neither red nor black";
    }
  }
  return fault;
}

Ball findBall(const Image& image) {
  Ball ball;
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
  return ball.area > 0 && ball.left > 2 && ball.top > 2 && ball.right < image.width - 3 &&
         ball.bottom < image.height - 3;
}

std::string ballSizeFault(const Ball& ball, int width, int height) {
  const expected::BallSize size = expected::ballSize(width, height);
  if (std::abs(ball.width() - size.width) <= 2.0 && std::abs(ball.height() - size.height) <= 2.0 &&
      std::abs(ball.area - size.area) <= 60.0) {
    return "";
  }
  std::ostringstream fault;
  fault << std::fixed << std::setprecision(0) << "the ball is " << ball.width() << " x "
        << ball.height() << " pixels of " << ball.area << ", not about " << size.width << " x "
        << size.height << " of " << size.area;
  return fault.str();
}

Point curveInWindow(double s, int width, int height) {
  using namespace expected;
  return {(curveX(s) + halfWidth) / (2.0 * halfWidth) * width,
          (halfHeight - curveY(s)) / (2.0 * halfHeight) * height};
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
  if (inRun) {
    found.push_back(best);
  }
  return found;
}

bool colourNear(const Image& image, Point where, int radius, std::uint32_t colour) {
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

bool traceRunsBehindBall(const Image& picture) {
  const int width = picture.width;
  const int height = picture.height;
  const Ball ball = findBall(picture);
  const std::vector<double> candidates = parametersNear(ball.centre, width, height, 1.0);
  // The trace runs 1.58 back along the curve; the ball hides its newest end.
  return std::any_of(candidates.begin(), candidates.end(), [&](double s) {
    for (int tenths = 3; tenths <= 15; ++tenths) {
      const Point point = curveInWindow(s - tenths / 10.0, width, height);
      const bool byTheEdge =
          point.x < 3 || point.y < 3 || point.x > width - 4 || point.y > height - 4;
      if (!byTheEdge && distance(point, ball.centre) > 20 &&
          !colourNear(picture, point, 1, black)) {
        return false;
      }
    }
    return true;
  });
}

std::string frameFault(const Image& picture, int frame) {
  double phase = 0.0;
  for (int i = 1; i < frame; ++i) {
    phase += expected::phaseStep;
  }
  std::vector<double> samples;
  double s = phase;
  for (int i = 0; i < expected::traceSamples; ++i, s += expected::phaseStep) {
    samples.push_back(s);
  }
  const Ball ball = findBall(picture);
  const Point newest = curveInWindow(samples.back(), picture.width, picture.height);
  const auto at = [](Point p) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << "(" << p.x << ", " << p.y << ")";
    return text.str();
  };
  if (ball.area == 0 || distance(ball.centre, newest) > 1.5) {
    return "ball at " + (ball.area == 0 ? std::string("nowhere") : at(ball.centre)) + ", not at " +
           at(newest) + " where frame " + std::to_string(frame) + " puts it";
  }
  // The newest few samples lie under the ball.
  int missing = 0;
  Point first;
  for (size_t i = 0; i + 5 < samples.size(); ++i) {
    const Point point = curveInWindow(samples[i], picture.width, picture.height);
    if (distance(point, newest) > 20 && !colourNear(picture, point, 2, black)) {
      first = missing++ == 0 ? point : first;
    }
  }
  return missing == 0
             ? std::string()
             : "no trace near " + std::to_string(missing) + " samples, the first at " + at(first);
}

bool ballSteppedOnce(const Image& before, const Image& after) {
  const Point from = findBall(before).centre;
  const Point to = findBall(after).centre;
  const std::vector<double> candidates = parametersNear(from, before.width, before.height, 1.0);
  return std::any_of(candidates.begin(), candidates.end(), [&](double s) {
    return distance(curveInWindow(s + expected::phaseStep, before.width, before.height), to) <= 1.0;
  });
}

bool frameShown(Display* display, Window window, Millis timeout) {
  return waitUntil([&] { return findBall(capture(display, window)).area > 0; }, timeout);
}

Image stillPicture(Display* display, Window window) {
  Image previous = capture(display, window);
  for (int attempt = 0; attempt < 50; ++attempt) {
    sleepFor(Millis(150));
    Image current = capture(display, window);
    if (current == previous) {
      return current;
    }
    previous = current;
  }
  ADD_FAILURE() << "the picture never stopped changing";
  return previous;
}

Image changedPicture(Display* display, Window window, const Image& from) {
  Image current = from;
  EXPECT_TRUE(waitUntil([&] {
    current = capture(display, window);
    return current != from;
  })) << "the picture did not change";
  return current;
}

Image steppedPicture(Display* display, Window window, const Image& from) {
  Image current = changedPicture(display, window, from);
  Image previous;
  EXPECT_TRUE(waitUntil([&] {
    previous = current;
    sleepFor(Millis(20));
    current = capture(display, window);
    return current == previous;
  })) << "the picture did not settle";
  return current;
}

Image stepUntilBallClearOfEdges(Display* display, Window window, Image picture,
                                const std::function<void()>& step) {
  for (int steps = 0; steps < 60 && !ballClearOfEdges(findBall(picture), picture); ++steps) {
    step();
    picture = steppedPicture(display, window, picture);
  }
  EXPECT_TRUE(ballClearOfEdges(findBall(picture), picture));
  return picture;
}
