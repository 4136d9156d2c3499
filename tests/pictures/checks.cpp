// Reading the figure back from a picture of the window, and judging it.
#include "pictures/checks.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iomanip>
#include <sstream>
#include <utility>

namespace {
// A constant expression may not call std::acos in standard C++ of this age, so this is const and
// is set when the program starts.
const double pi = std::acos(-1.0);

// Whether each channel of the pixel lies within `error` of the colour's.
bool near(std::uint32_t pixel, std::uint32_t colour, int error) {
  // Shifts of 16, 8 and 0 pick red, green and blue out of 0xRRGGBB. Both channels become int
  // before the subtraction, as an unsigned difference below zero would wrap to a huge number. With
  // an error of 127, a channel of 0x80 passes for 0xff (127 away) but not for 0x00 (128 away).
  const auto within = [&](int shift) {
    return std::abs(int((pixel >> shift) & 0xff) - int((colour >> shift) & 0xff)) <= error;
  };
  return within(16) && within(8) && within(0);
}

// A pixel near several of the colours still gives one yes, so a caller can count it once.
bool nearAny(std::uint32_t pixel, std::initializer_list<std::uint32_t> colours, int error) {
  return std::any_of(colours.begin(), colours.end(),
                     [&](std::uint32_t colour) { return near(pixel, colour, error); });
}

// How many pixels of each colour the figure's checks must see at least:
// the ball half out of the picture, as in the first frame, is several
// hundred.
constexpr int shownAtLeast = 200;

// Empty words make a verdict that holds, so a check can gather its faults in a string and return
// it either way.
Verdict fault(const std::string& what) { return {what}; }

}  // namespace

// The match is exact: a pixel one step off a figure colour gets its hex value.
std::string colourName(std::uint32_t pixel) {
  switch (pixel) {
    case white:
      return "white";
    case black:
      return "black";
    case red:
      return "red";
    case yellow:
      return "yellow";
    default: {
      std::ostringstream hex;
      // The width holds only for the next thing written, so it is set after the "#": 0x00000a
      // gives "#00000a".
      hex << "#" << std::hex << std::setw(6) << std::setfill('0') << pixel;
      return hex.str();
    }
  }
}

// Each pixel falls under exactly one count, so the five add up to the number of pixels. There is
// no tolerance here, unlike in checkColours.
ColourCounts countColours(const Image& image) {
  ColourCounts counts;
  for (std::uint32_t pixel : image.pixels) {
    switch (pixel) {
      case white:
        ++counts.white;
        break;
      case black:
        ++counts.black;
        break;
      case red:
        ++counts.red;
        break;
      case yellow:
        ++counts.yellow;
        break;
      default:
        ++counts.others;
    }
  }
  return counts;
}

std::string describe(const Image& image) {
  const ColourCounts counts = countColours(image);
  std::string words = std::to_string(image.width) + " x " + std::to_string(image.height) + " image";
  // In the order of their names.
  for (const auto& [name, count] : {std::pair<const char*, int>{"black", counts.black},
                                    {"red", counts.red},
                                    {"white", counts.white},
                                    {"yellow", counts.yellow}}) {
    // A colour without pixels is left out, so an image without pixels reads "0 x 0 image".
    if (count > 0) {
      words += ", " + std::to_string(count) + " " + name;
    }
  }
  if (counts.others > 0) {
    words += ", " + std::to_string(counts.others) + " of other colours";
  }
  return words;
}

Verdict sameImage(const Image& actual, const Image& expected) {
  if (actual == expected) {
    return {};
  }
  // The sizes must be settled before the pixels are compared, because the loop below uses one
  // index for both images.
  if (actual.width != expected.width || actual.height != expected.height) {
    return {"it is " + std::to_string(actual.width) + " x " + std::to_string(actual.height) +
            ", not " + std::to_string(expected.width) + " x " + std::to_string(expected.height)};
  }
  int differing = 0;
  size_t first = 0;
  // Going from the last pixel to the first leaves `first` at the lowest differing index. The test
  // comes before the decrement, so index 0 is still visited and the unsigned index is never used
  // after wrapping.
  for (size_t i = actual.pixels.size(); i-- > 0;) {
    if (actual.pixels[i] != expected.pixels[i]) {
      ++differing;
      first = i;
    }
  }
  // Rows lie end to end, so index 7 in an image 5 wide is (2, 1).
  const int x = int(first % size_t(actual.width));
  const int y = int(first / size_t(actual.width));
  return {std::to_string(differing) + " of " + std::to_string(actual.pixels.size()) +
          " pixels differ, the first at (" + std::to_string(x) + ", " + std::to_string(y) +
          "): " + colourName(actual.at(x, y)) + " where " + colourName(expected.at(x, y)) +
          " was expected"};
}

// Goes through all its tests before returning, so one verdict lists every fault found, separated
// by commas.
Verdict checkColours(const Image& picture, const Allowance& allowance) {
  const int error = allowance.colourError;
  const int total = picture.width * picture.height;
  int strays = 0;
  int whites = 0;
  int reds = 0;
  int blacks = 0;
  int yellows = 0;
  for (std::uint32_t pixel : picture.pixels) {
    whites += near(pixel, white, error) ? 1 : 0;
    reds += near(pixel, red, error) ? 1 : 0;
    blacks += near(pixel, black, error) ? 1 : 0;
    yellows += near(pixel, yellow, error) ? 1 : 0;
    strays += nearAny(pixel, {white, black, red, yellow}, error) ? 0 : 1;
  }
  std::string what;
  const auto add = [&](const std::string& more) { what += (what.empty() ? "" : ", ") + more; };
  // The share itself still passes: with none allowed a single stray fails, and with 0.01 a picture
  // of 640 x 480 fails from 3073 strays on.
  if (double(strays) > allowance.strayShare * total) {
    add(std::to_string(strays) + " pixels of other colours");
  }
  // Multiplying first keeps the fraction from being cut to zero; the product fits an int up to
  // some 238 million pixels. For 640 x 480 the limit is 276480, so 276481 must be white. A picture
  // without pixels fails here, as 0 <= 0.
  if (whites <= total * 9 / 10) {
    add(std::to_string(whites) + " of " + std::to_string(total) + " white");
  }
  for (const auto& [name, count] :
       {std::pair<const char*, int>{"red", reds}, {"black", blacks}, {"yellow", yellows}}) {
    // This minimum is a fixed number of pixels and does not grow with the picture.
    if (count < shownAtLeast) {
      add(std::to_string(count) + " " + name);
    }
  }
  return fault(what);
}

Verdict checkBorder(const Image& picture, const Allowance& allowance) {
  struct Edge {
    const char* name;
    int x, y, dx, dy, length;
  };
  const int w = picture.width;
  const int h = picture.height;
  // Each edge is a starting pixel and a step, one pixel deep; a corner belongs to two edges and is
  // counted in both.
  const Edge edges[] = {{"top", 0, 0, 1, 0, w},
                        {"bottom", 0, h - 1, 1, 0, w},
                        {"left", 0, 0, 0, 1, h},
                        {"right", w - 1, 0, 0, 1, h}};
  std::string what;
  for (const Edge& edge : edges) {
    int redPixels = 0;
    int otherPixels = 0;
    for (int i = 0; i < edge.length; ++i) {
      const std::uint32_t pixel = picture.at(edge.x + i * edge.dx, edge.y + i * edge.dy);
      redPixels += near(pixel, red, allowance.colourError) ? 1 : 0;
      // The curve touches the edges, so the trace and the ball on its newest
      // point cover short stretches.
      otherPixels += nearAny(pixel, {red, black, yellow}, allowance.colourError) ? 0 : 1;
    }
    // Where the curve meets the top or the bottom edge it runs along it, so
    // there the trace and the ball hide as much as a fifth of the edge.
    if (double(otherPixels) > allowance.strayShare * edge.length ||
        redPixels <= edge.length * 2 / 3) {
      // An edge 640 long comes here with 426 red pixels or fewer, since 640 * 2 / 3 is cut to 426,
      // or with too many others. White counts among the others, so a gap in the border shows even
      // where enough red is left.
      what += std::string(what.empty() ? "" : "; ") + edge.name +
              " edge: " + std::to_string(redPixels) + " of " + std::to_string(edge.length) +
              " red, " + std::to_string(otherPixels) + " of other colours";
    }
  }
  return fault(what);
}

// Takes the box and the mean position of all exactly yellow pixels, wherever they lie, so one
// stray yellow pixel stretches the box. Without any, the box stays inside out and its width()
// means nothing: callers must look at the area first.
Ball findBall(const Image& image) {
  Ball ball;
  // Left and top start past the far edges so that the first yellow pixel replaces them; right and
  // bottom can start at 0.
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
      // Pixels count at their middles, to agree with the continuous coordinates of curveInWindow:
      // yellow at x 10 and 11 gives a centre of 11.0, the line between them.
      sumX += x + 0.5;
      sumY += y + 0.5;
      ball.left = std::min(ball.left, x);
      ball.right = std::max(ball.right, x);
      ball.top = std::min(ball.top, y);
      ball.bottom = std::max(ball.bottom, y);
    }
  }
  // With no yellow pixel the centre stays (0, 0), which is also a real place in the window.
  if (ball.area > 0) {
    ball.centre = {sumX / ball.area, sumY / ball.area};
  }
  return ball;
}

// At least three pixels must be free on each side: in a width of 640, left is 3 or more and right
// 636 or less. The area is tested because the inside-out box of a missing ball would pass the
// other comparisons in any image more than 3 pixels each way.
bool ballClearOfEdges(const Ball& ball, const Image& image) {
  return ball.area > 0 && ball.left > 2 && ball.top > 2 && ball.right < image.width - 3 &&
         ball.bottom < image.height - 3;
}

Verdict checkBallClear(const Image& picture) {
  return fault(ballClearOfEdges(findBall(picture), picture) ? "" : "no ball clear of the edges");
}

// The expected size is that of the whole disc, so a ball cut by an edge measures too small;
// checkBallClear can rule that out beforehand.
Verdict checkBallSize(const Ball& ball, int width, int height) {
  const expected::BallSize size = expected::ballSize(width, height);
  if (std::abs(ball.width() - size.width) <= 2.0 && std::abs(ball.height() - size.height) <= 2.0 &&
      std::abs(ball.area - size.area) <= 60.0) {
    return {};
  }
  // Within this function the stream hides the helper fault(), so the verdict is built with braces.
  std::ostringstream fault;
  fault << std::fixed << std::setprecision(0) << "the ball is " << ball.width() << " x "
        << ball.height() << " pixels of " << ball.area << ", not about " << size.width << " x "
        << size.height << " of " << size.area;
  return {fault.str()};
}

Point curveInWindow(double s, int width, int height) {
  using namespace expected;
  // The view spans -halfWidth to halfWidth and -halfHeight to halfHeight. The vertical term is
  // turned round because the curve's y points up: the origin falls at (320, 240) in 640 x 480, and
  // y = halfHeight at 0.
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
  // Each s is computed from the index, so rounding does not pile up. Both ends of the range are
  // scanned and runs there are not joined, so a stretch through the starting point can be found
  // twice; the checks here ask only whether some candidate fits.
  for (int i = 0; i <= steps; ++i) {
    const double s = 2.0 * pi * i / steps;
    const double d = distance(curveInWindow(s, width, height), where);
    if (d <= tolerance) {
      // The first point of a run is taken whatever its distance, since one exactly at the
      // tolerance is not below bestDistance. With tolerance 1.0 and distances 1.2, 0.8, 0.3, 0.6,
      // 1.4, the parameter at 0.3 is kept and stored on reaching 1.4.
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
  // A run that lasts to the end of the scan has met no far point to store it.
  if (inRun) {
    found.push_back(best);
  }
  return found;
}

// Searches a square of 2 * radius + 1 pixels a side, for the exact colour: radius 1 looks at 3 x
// 3.
bool colourNear(const Image& image, Point where, int radius, std::uint32_t colour) {
  const int cx = int(where.x);
  const int cy = int(where.y);
  for (int y = cy - radius; y <= cy + radius; ++y) {
    for (int x = cx - radius; x <= cx + radius; ++x) {
      // The bounds come first because at() does not check them; places outside the image are
      // passed over.
      if (x >= 0 && y >= 0 && x < image.width && y < image.height && image.at(x, y) == colour) {
        return true;
      }
    }
  }
  return false;
}

Verdict checkTrace(const Image& picture) {
  const int width = picture.width;
  const int height = picture.height;
  const Ball ball = findBall(picture);
  // Where the curve crosses itself, one place has several parameters, and the picture does not
  // tell which the ball is at. One with a trace behind it is enough; a ball more than a pixel off
  // the curve has none and fails.
  const std::vector<double> candidates = parametersNear(ball.centre, width, height, 1.0);
  // The trace runs 1.58 back along the curve; the ball hides its newest end.
  const bool runsBehind = std::any_of(candidates.begin(), candidates.end(), [&](double s) {
    // Looks 0.3 to 1.5 back, short of the trace's end at 1.58. For small s the parameter goes
    // below zero, which curveInWindow takes as it is.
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
  if (runsBehind) {
    return {};
  }
  std::ostringstream what;
  what << std::fixed << std::setprecision(1) << "no trace running back behind the ball at ("
       << ball.centre.x << ", " << ball.centre.y << ")";
  return {what.str()};
}

namespace {
// The samples frame `frame` (1 for the first) draws, the oldest first: the
// step added once a frame and once a sample, as the program adds it, so
// that each is the program's to the last bit. The newest is the ball's.
std::vector<double> samplesOfFrame(long frame) {
  double s = expected::phaseOfFrame(frame);
  std::vector<double> samples;
  for (int i = 0; i < expected::traceSamples; ++i, s += expected::phaseStep) {
    // The push comes before the step, so the first sample is the frame's phase itself and the last
    // lies traceSamples - 1 steps on.
    samples.push_back(s);
  }
  return samples;
}
}  // namespace

// Judges pixel by pixel, not by the centre of the yellow ones, so a ball partly outside the window
// can be judged by the part that shows.
Verdict checkBallOfFrame(const Image& picture, long frame) {
  const Point centre = curveInWindow(samplesOfFrame(frame).back(), picture.width, picture.height);
  const expected::BallSize size = expected::ballSize(picture.width, picture.height);
  const double across = size.width / 2.0;
  const double down = size.height / 2.0;
  // A disc of 16 sides lies within 2% of its radius inside the ellipse.
  const double margin = 1.0;
  int strays = 0;
  int holes = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const double dx = x + 0.5 - centre.x;
      const double dy = y + 0.5 - centre.y;
      // A point r away in direction (u, v) is on the ellipse when hypot(r * u / across, r * v /
      // down) is 1, which gives the radius below. With across 10 and down 5, straight down gives 1
      // / (1 / 5) = 5. The exact centre has no direction and would divide by zero, so it takes the
      // smaller half axis.
      const double away = std::hypot(dx, dy);
      // The ellipse's radius in the pixel's direction.
      const double radius = away == 0.0 ? std::min(across, down)
                                        : 1.0 / std::hypot(dx / away / across, dy / away / down);
      const bool ball = picture.at(x, y) == yellow;
      // Where the radius is 10, yellow beyond 11 is a stray and anything else within 9 is a hole;
      // the ring between may be either.
      strays += ball && away > radius + margin ? 1 : 0;
      holes += !ball && away < radius - margin ? 1 : 0;
    }
  }
  if (strays == 0 && holes == 0) {
    return {};
  }
  std::ostringstream what;
  what << std::fixed << std::setprecision(1) << "not the ball of frame " << frame << " at ("
       << centre.x << ", " << centre.y << "): " << strays << " yellow pixels outside it, " << holes
       << " not yellow inside it";
  return {what.str()};
}

Verdict checkFrame(const Image& picture, int frame) {
  const std::vector<double> samples = samplesOfFrame(frame);
  const Ball ball = findBall(picture);
  const Point newest = curveInWindow(samples.back(), picture.width, picture.height);
  const auto at = [](Point p) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << "(" << p.x << ", " << p.y << ")";
    return text.str();
  };
  // The area is tested first, as a missing ball reports (0, 0). The centre is the mean of the
  // visible pixels, so a ball cut by an edge seems to lie further in than its sample.
  if (ball.area == 0 || distance(ball.centre, newest) > 1.5) {
    return {"ball at " + (ball.area == 0 ? std::string("nowhere") : at(ball.centre)) + ", not at " +
            at(newest) + " where frame " + std::to_string(frame) + " puts it"};
  }
  // The newest few samples lie under the ball.
  int missing = 0;
  Point first;
  // Leaves out the last five: of 12 samples, 0 to 6 are checked. Adding to i, not subtracting from
  // the unsigned size, keeps fewer than five samples from wrapping round.
  for (size_t i = 0; i + 5 < samples.size(); ++i) {
    const Point point = curveInWindow(samples[i], picture.width, picture.height);
    if (distance(point, newest) > 20 && !colourNear(picture, point, 2, black)) {
      // The old count is compared and then raised, so only the first miss, the oldest sample, sets
      // `first`.
      first = missing++ == 0 ? point : first;
    }
  }
  return fault(missing == 0 ? std::string()
                            : "no trace near " + std::to_string(missing) +
                                  " samples, the first at " + at(first));
}

// The pictures must be of one size, as that of `before` serves for both, and each must show the
// ball whole for its centre to be true.
Verdict checkStep(const Image& before, const Image& after) {
  const Point from = findBall(before).centre;
  const Point to = findBall(after).centre;
  const std::vector<double> candidates = parametersNear(from, before.width, before.height, 1.0);
  // Tries each parameter the ball may have started from. Where a step is at least 2.7 pixels, a
  // ball that stood still fails: it is at least 1.7 from the place one step on.
  const bool steppedOnce = std::any_of(candidates.begin(), candidates.end(), [&](double s) {
    return distance(curveInWindow(s + expected::phaseStep, before.width, before.height), to) <= 1.0;
  });
  if (steppedOnce) {
    return {};
  }
  std::ostringstream what;
  what << std::fixed << std::setprecision(1) << "the ball did not move one step on: from ("
       << from.x << ", " << from.y << ") to (" << to.x << ", " << to.y << ")";
  return {what.str()};
}
