// The tools the scripts and the browser tests use: the picture checks on a
// PNG file, against pictures of the real program and damaged copies of
// them; the private Xvfb a command runs on; and the frame, the start-up
// and the pacing the pictures of the figure are drawn from.
#include <gtest/gtest.h>
// After the test framework: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness/expected.h"
#include "harness/frame_log.h"
#include "harness/picture.h"
#include "harness/program_under_test.h"
#include "harness/walk_through.h"

namespace {

// The picture scaled by `factor`, each pixel interpolated between the four
// nearest, as a browser scales a canvas to a phone's screen.
Image scaledSmoothly(const Image& from, double factor) {
  Image to;
  to.width = int(from.width * factor);
  to.height = int(from.height * factor);
  const auto channel = [&](int x, int y, int shift) {
    x = std::clamp(x, 0, from.width - 1);
    y = std::clamp(y, 0, from.height - 1);
    return double((from.at(x, y) >> shift) & 0xff);
  };
  for (int y = 0; y < to.height; ++y) {
    for (int x = 0; x < to.width; ++x) {
      const double sx = (x + 0.5) / factor - 0.5;
      const double sy = (y + 0.5) / factor - 0.5;
      const int x0 = int(std::floor(sx));
      const int y0 = int(std::floor(sy));
      const double fx = sx - x0;
      const double fy = sy - y0;
      std::uint32_t pixel = 0;
      for (int shift : {16, 8, 0}) {
        const double value =
            (channel(x0, y0, shift) * (1 - fx) + channel(x0 + 1, y0, shift) * fx) * (1 - fy) +
            (channel(x0, y0 + 1, shift) * (1 - fx) + channel(x0 + 1, y0 + 1, shift) * fx) * fy;
        pixel |= std::uint32_t(std::lround(value)) << shift;
      }
      to.pixels.push_back(pixel);
    }
  }
  return to;
}

// Pictures of the real program, paused with its ball clear of the edges,
// and stepped once from there; and the frame the stepped one shows, by the
// probe's count.
struct ProgramPictures {
  Image paused;
  Image stepped;
  long steppedFrame = 0;
};

ProgramPictures picturesOfTheProgram() {
  XServer server;
  ProgramUnderTest program(server);
  PausedProgram paused = program.paused();
  ProgramPictures pictures;
  pictures.paused = stepUntilBallClearOfEdges(paused.pause(), [&] { return paused.step(); });
  pictures.stepped = paused.step();
  pictures.steppedFrame = paused.frames();
  // Paused, the window never shows the next frame: the wait desktop_frame
  // takes for its picture fails, saying what it waited for, and the tool
  // fails with it.
  Image shown;
  const Verdict next = awaitFrame(program.display(), program.window(), pictures.steppedFrame + 1,
                                  shown, Millis(1000));
  EXPECT_EQ(next.fault.rfind("waited 1000 ms for the window to show frame " +
                                 std::to_string(pictures.steppedFrame + 1) +
                                 ", the probe's last, in vain: ",
                             0),
            0u)
      << next.fault;
  EXPECT_PRED_FORMAT2(sameImage, shown, pictures.stepped);
  tapKey(program.input(), keysymOf(expected::quitKey));
  EXPECT_EQ(program.process().waitForExit(Millis(5000)), expected::exitStatusOfQ);
  return pictures;
}

// A copy with a grey block in the middle, the top edge white, and the lower
// half of the ball white: a ball too small.
Image damagedCopy(const Image& picture) {
  Image damaged = picture;
  for (int y = 200; y < 220; ++y) {
    for (int x = 300; x < 340; ++x) {
      damaged.pixels[size_t(y) * size_t(damaged.width) + size_t(x)] = 0x808080;
    }
  }
  for (int x = 0; x < damaged.width; ++x) {
    damaged.pixels[size_t(x)] = white;
  }
  const Ball ball = findBall(picture);
  for (int y = (ball.top + ball.bottom) / 2; y <= ball.bottom; ++y) {
    for (int x = ball.left; x <= ball.right; ++x) {
      damaged.pixels[size_t(y) * size_t(damaged.width) + size_t(x)] = white;
    }
  }
  return damaged;
}

// picture_check on pictures saved in a folder of the test's own.
class PictureCheckTest : public testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string save(const Image& picture, const std::string& name) const {
    std::string path = folder_ + "/" + name + ".png";
    EXPECT_TRUE(writePng(picture, path)) << path;
    return path;
  }
  static Finished check(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), PICTURE_CHECK);
    return runToEnd(arguments);
  }

  const std::string folder_ = temporaryFolder("quorvane-pictures");
};

TEST_F(PictureCheckTest, JudgesPicturesOfTheRealProgramAsTheTestsDo) {
  const ProgramPictures pictures = picturesOfTheProgram();
  const std::string paused = save(pictures.paused, "paused");
  const std::string stepped = save(pictures.stepped, "stepped");
  const Image damaged = damagedCopy(pictures.paused);
  const std::string damagedPath = save(damaged, "damaged");

  const Finished good = check({paused, "colours", "border", "ball", "ball-size", "trace",
                               "stepped=" + stepped, "same=" + paused});
  EXPECT_EQ(good.status, 0) << good.output;
  EXPECT_EQ(good.output.find("fault"), std::string::npos) << good.output;
  EXPECT_NE(good.output.find("ball centre "), std::string::npos) << good.output;
  // Its size and how many pixels of each colour it holds, which the browser
  // tests read.
  const auto count = [&](std::uint32_t colour) {
    const auto& pixels = pictures.paused.pixels;
    return std::to_string(std::count(pixels.begin(), pixels.end(), colour));
  };
  const std::string counted = "picture " + std::to_string(pictures.paused.width) + " " +
                              std::to_string(pictures.paused.height) + " white " + count(white) +
                              " black " + count(black) + " red " + count(red) + " yellow " +
                              count(yellow) + " others ";
  EXPECT_NE(good.output.find(counted), std::string::npos) << counted << " in " << good.output;

  const Finished bad =
      check({damagedPath, "colours", "border", "ball", "ball-size", "same=" + paused});
  EXPECT_EQ(bad.status, 1) << bad.output;
  for (const std::string& fault :
       {std::string("colours fault: 800 pixels of other colours"),
        std::string("border fault: top edge"), std::string("ball ok"),
        std::string("ball-size fault: the ball is"), "same fault: " + paused + " differs: "}) {
    EXPECT_NE(bad.output.find(fault), std::string::npos) << fault << " in " << bad.output;
  }

  // Scaled up and down, as phones show the page, the picture holds only
  // with colours allowed to stray, but loses none of what the checks need;
  // the damaged one fails however they may stray.
  for (const double factor : {1.6, 0.9}) {
    const std::string scaled = save(scaledSmoothly(pictures.paused, factor), "scaled");
    const Finished exact = check({scaled, "colours", "border"});
    EXPECT_EQ(exact.status, 1) << factor << ": " << exact.output;
    EXPECT_NE(exact.output.find("pixels of other colours"), std::string::npos) << exact.output;
    const Finished allowed = check({"--scaled", scaled, "colours", "border"});
    EXPECT_EQ(allowed.status, 0) << factor << ": " << allowed.output;
    const std::string scaledDamage = save(scaledSmoothly(damaged, factor), "scaled-damaged");
    const Finished damagedAllowed = check({"--scaled", scaledDamage, "colours", "border"});
    EXPECT_EQ(damagedAllowed.status, 1) << factor << ": " << damagedAllowed.output;
    EXPECT_NE(damagedAllowed.output.find("border fault: top edge"), std::string::npos)
        << damagedAllowed.output;
  }

  // The stepped picture is of its frame, and of no other.
  const long frame = pictures.steppedFrame;
  const Finished ofItsFrame = check({stepped, "frame=" + std::to_string(frame)});
  EXPECT_EQ(ofItsFrame.status, 0) << "frame " << frame << ": " << ofItsFrame.output;
  const Finished ofTheNext = check({stepped, "frame=" + std::to_string(frame + 1)});
  EXPECT_EQ(ofTheNext.status, 1) << ofTheNext.output;
  EXPECT_NE(ofTheNext.output.find("frame fault: ball at"), std::string::npos) << ofTheNext.output;

  // The paused picture is not a step on from the stepped one.
  const Finished backwards = check({stepped, "stepped=" + paused});
  EXPECT_EQ(backwards.status, 1) << backwards.output;
  EXPECT_EQ(check({folder_ + "/none.png"}).status, 2);
}

// Every frame of one period of the figure, as the program draws it and as
// a phone shows it: the ball and the trace lie over the edges in many of
// them, which the border takes; scaled up or down and smoothed, each holds
// with the allowance for it. The phones' browser tests pause on whatever
// frame the page has reached.
TEST_F(PictureCheckTest, TakesEveryFrameOfAPeriodAsDrawnAndAsScaled) {
  XServer server;
  ProgramUnderTest program(server);
  PausedProgram paused = program.paused();
  const int frames = int(std::ceil(expected::curvePeriod() / expected::phaseStep));
  std::vector<std::string> faults;
  int overEdges = 0;
  Image picture = paused.pause();
  for (int frame = 0; frame < frames && faults.size() < 10; ++frame) {
    if (frame > 0) {
      picture = paused.step();
    }
    const auto judge = [&](const std::string& how, const Verdict& verdict) {
      if (!verdict.holds()) {
        faults.push_back("step " + std::to_string(frame) + ", " + how + ": " + verdict.fault);
      }
    };
    judge("colours", checkColours(picture));
    judge("border", checkBorder(picture));
    // The edges are where a scaled picture can fail; a frame whose ball is
    // clear of them adds nothing the others do not, but every tenth is
    // scaled all the same.
    const bool overAnEdge = !ballClearOfEdges(findBall(picture), picture);
    overEdges += overAnEdge ? 1 : 0;
    if (!overAnEdge && frame % 10 != 0) {
      continue;
    }
    for (const double factor : {1.6, 0.9}) {
      const Image scaled = scaledSmoothly(picture, factor);
      const std::string how = factor > 1 ? "scaled up, " : "scaled down, ";
      judge(how + "colours", checkColours(scaled, smoothlyScaled));
      judge(how + "border", checkBorder(scaled, smoothlyScaled));
    }
  }
  tapKey(program.input(), keysymOf(expected::quitKey));
  EXPECT_EQ(program.process().waitForExit(Millis(5000)), expected::exitStatusOfQ);
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  // The period puts the ball over an edge in about two frames of five.
  EXPECT_GT(overEdges, frames / 4) << "of " << frames << " frames";
}

TEST(PrivateDisplayTest, RunsTheCommandOnAnXvfbOfItsOwnAndEndsIt) {
  // The command sees a display whose lock names a live server, and the
  // software renderer; its status comes back.
  const Finished run =
      runToEnd({PRIVATE_DISPLAY, "sh", "-c",
                "echo \"display $DISPLAY $LIBGL_ALWAYS_SOFTWARE $GALLIUM_DRIVER\"; "
                "n=${DISPLAY#:}; kill -0 \"$(cat /tmp/.X$n-lock)\" && test -S "
                "/tmp/.X11-unix/X$n && exit 7"});
  EXPECT_EQ(run.status, 7) << run.output;
  const size_t at = run.output.find("display :");
  ASSERT_NE(at, std::string::npos) << run.output;
  const int number = std::atoi(run.output.c_str() + at + 9);
  EXPECT_NE(run.output.find(" 1 llvmpipe"), std::string::npos) << run.output;
  // Once it has returned, its server is gone: another may hold the display
  // by now, but not a dead one.
  const pid_t owner = displayOwner(number);
  EXPECT_TRUE(owner == 0 || processExists(owner)) << "the lock of :" << number << " was left";
  EXPECT_EQ(runToEnd({PRIVATE_DISPLAY, "sh", "-c", "kill -TERM $$"}).status, 128 + SIGTERM);
  EXPECT_EQ(runToEnd({PRIVATE_DISPLAY}).status, 125);
}

// A tool's lines by their first word, each the words after it.
std::map<std::string, std::vector<std::vector<std::string>>> linesByLabel(const std::string& text) {
  std::map<std::string, std::vector<std::vector<std::string>>> lines;
  std::istringstream input(text);
  std::string line;
  while (std::getline(input, line)) {
    std::istringstream words(line);
    std::string label;
    words >> label;
    std::vector<std::string> rest;
    for (std::string word; words >> word;) {
      rest.push_back(word);
    }
    lines[label].push_back(rest);
  }
  return lines;
}

// figure_frame's lines by their first word, each the numbers after it.
std::map<std::string, std::vector<std::vector<double>>> figureFrameLines(const std::string& text) {
  std::map<std::string, std::vector<std::vector<double>>> lines;
  for (const auto& [label, all] : linesByLabel(text)) {
    for (const std::vector<std::string>& words : all) {
      std::vector<double> numbers;
      numbers.reserve(words.size());
      for (const std::string& word : words) {
        numbers.push_back(std::stod(word));
      }
      lines[label].push_back(numbers);
    }
  }
  return lines;
}

TEST(FigureFrameTest, PrintsTheFrameAsTheTestsExpectIt) {
  const double phase = 1.0;
  const int curvePoints = 12;
  const Finished run = runToEnd({FIGURE_FRAME, "1.0", std::to_string(curvePoints)});
  ASSERT_EQ(run.status, 0) << run.output;
  auto lines = figureFrameLines(run.output);

  const double w = expected::halfWidth;
  const double h = expected::halfHeight;
  const std::vector<std::vector<double>> corners = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
  EXPECT_EQ(lines["border"], corners);

  // The samples by repeated addition, as a frame takes them, agree with the
  // curve at the sample's parameter to well under a pixel's worth.
  const auto& trace = lines["trace"];
  ASSERT_EQ(trace.size(), size_t(expected::traceSamples)) << run.output;
  for (size_t i = 0; i < trace.size(); ++i) {
    const double s = phase + double(i) * expected::phaseStep;
    ASSERT_EQ(trace[i].size(), 2u) << "sample " << i;
    EXPECT_NEAR(trace[i][0], expected::curveX(s), 1e-9) << "sample " << i;
    EXPECT_NEAR(trace[i][1], expected::curveY(s), 1e-9) << "sample " << i;
  }
  ASSERT_EQ(lines["ball"].size(), 1u) << run.output;
  const std::vector<double> ball = {trace.back()[0], trace.back()[1], expected::ballRadius};
  EXPECT_EQ(lines["ball"][0], ball);

  // The whole figure over one period, which closes it.
  const double period = expected::curvePeriod();
  ASSERT_EQ(lines["period"].size(), 1u) << run.output;
  EXPECT_NEAR(lines["period"][0][0], period, 1e-12);
  const auto& curve = lines["curve"];
  ASSERT_EQ(curve.size(), size_t(curvePoints + 1)) << run.output;
  for (size_t i = 0; i < curve.size(); ++i) {
    const double s = period * double(i) / curvePoints;
    EXPECT_NEAR(curve[i][0], expected::curveX(s), 1e-9) << "point " << i;
    EXPECT_NEAR(curve[i][1], expected::curveY(s), 1e-9) << "point " << i;
  }
  EXPECT_NEAR(curve.front()[0], curve.back()[0], 1e-9);
  EXPECT_NEAR(curve.front()[1], curve.back()[1], 1e-9);

  const std::vector<std::vector<double>> step = {{expected::phaseStep}};
  EXPECT_EQ(lines["step"], step);
  const std::vector<std::vector<double>> shape = {
      {double(expected::radiusX), double(expected::frequencyX), double(expected::radiusY),
       double(expected::frequencyY)}};
  EXPECT_EQ(lines["shape"], shape);

  EXPECT_EQ(runToEnd({FIGURE_FRAME}).status, 2);
}

std::string svgColour(std::uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", unsigned(colour));
  return text;
}

TEST(ProgramFramesTest, PrintsStartUpFrameVertexAndPaceAsTheTestsExpectThem) {
  const double phase = 1.0;
  // Each frame's drawing in ms: two quick ones, one past the pause, one more.
  const double slow = expected::frameDelayMs * 1.3;
  const Finished run = runToEnd({PROGRAM_FRAMES, "1.0", "2", "2", std::to_string(slow), "2"});
  ASSERT_EQ(run.status, 0) << run.output;
  auto lines = linesByLabel(run.output);
  const auto number = [](const std::string& word) { return std::stod(word); };

  using Words = std::vector<std::vector<std::string>>;
  const std::string width = std::to_string(expected::windowWidth);
  const std::string height = std::to_string(expected::windowHeight);
  EXPECT_EQ(lines["window"], (Words{{width, height}}));
  EXPECT_EQ(lines["buffers"], (Words{{"2"}}));
  EXPECT_EQ(lines["colour"], (Words{{"background", svgColour(expected::backgroundColour)},
                                    {"border", svgColour(expected::borderColour)},
                                    {"trace", svgColour(expected::traceColour)},
                                    {"ball", svgColour(expected::ballColour)}}));
  const std::string samples = std::to_string(expected::traceSamples);
  ASSERT_EQ(lines["draws"].size(), 5u) << run.output;
  EXPECT_EQ(lines["draws"][0], (std::vector<std::string>{"clear"}));
  EXPECT_EQ(lines["draws"][1], (std::vector<std::string>{"loop", "4"}));
  EXPECT_EQ(lines["draws"][2], (std::vector<std::string>{"strip", samples}));
  EXPECT_EQ(number(lines["draws"][3].at(1)), expected::ballRadius);
  EXPECT_EQ(lines["draws"][4], (std::vector<std::string>{"swap"}));
  EXPECT_EQ(lines["trace"].size(), size_t(expected::traceSamples));
  ASSERT_EQ(lines["next-trace"].size(), size_t(expected::traceSamples));
  EXPECT_EQ(lines["next-trace"][0], lines["trace"][1]);

  // The first sample, through the view box, to the pixel the text works out:
  // across W/2 + x W/(2 halfWidth), up H/2 + y H/(2 halfHeight).
  const double x = expected::curveX(phase);
  const double y = expected::curveY(phase);
  EXPECT_EQ(lines["modelview"], (Words{{"identity"}}));
  ASSERT_EQ(lines["normalised"].size(), 1u) << run.output;
  EXPECT_NEAR(number(lines["normalised"][0][0]), x / expected::halfWidth, 1e-12);
  EXPECT_NEAR(number(lines["normalised"][0][1]), y / expected::halfHeight, 1e-12);
  EXPECT_EQ(number(lines["clip"].at(0).at(3)), 1.0);
  ASSERT_EQ(lines["pixel"].size(), 1u) << run.output;
  const double w = expected::windowWidth;
  const double h = expected::windowHeight;
  EXPECT_NEAR(number(lines["pixel"][0][0]), w / 2 + x * w / (2 * expected::halfWidth), 1e-9);
  EXPECT_NEAR(number(lines["pixel"][0][1]), h / 2 + y * h / (2 * expected::halfHeight), 1e-9);

  // Quick frames start the pause apart; the slow one's successor starts as
  // soon as it returns, and the pause is counted from there.
  const auto& pace = lines["pace"];
  ASSERT_EQ(pace.size(), 4u) << run.output;
  const auto at = [&](size_t frame, size_t which) { return number(pace[frame][which]); };
  const double pause = expected::frameDelayMs;
  EXPECT_NEAR(at(0, 0), 0.0, 0.02);
  EXPECT_NEAR(at(0, 1), 2.0, 0.02);
  EXPECT_NEAR(at(1, 0), pause, 0.02);
  EXPECT_NEAR(at(2, 0), 2 * pause, 0.02);
  EXPECT_NEAR(at(2, 1), 2 * pause + slow, 0.02);
  EXPECT_NEAR(at(3, 0), at(2, 1), 0.02);
  EXPECT_NEAR(at(3, 2), at(3, 0) + pause, 0.02);

  EXPECT_EQ(runToEnd({PROGRAM_FRAMES, "1.0"}).status, 2);
}

}  // namespace
