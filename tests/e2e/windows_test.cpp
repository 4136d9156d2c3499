// The Windows build, as a Windows user gets it (the ZIP and the installer),
// run under Wine on a private Xvfb with Mesa's software renderer: the real
// quorvane.exe, its window, its picture and its keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "harness/image.h"
#include "harness/picture.h"
#include "harness/program_under_test.h"
#include "harness/walk_through.h"

namespace fs = std::filesystem;

namespace {

// Wine's first start of a program, and the installer, can take a while on a
// busy machine.
constexpr Millis wineTimeout(60000);

// Wine keeps its state in a prefix of its own in the build folder, started
// afresh for each run, and is ended at the end.
class WindowsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::remove_all(wineRoot());
    fs::create_directories(wineRoot() / "home");
    server_ = new XServer;
    const Finished boot = runToEnd({WINE_BOOT, "--init"}, wineEnvironment(), wineTimeout);
    ASSERT_EQ(boot.status, 0) << boot.output;
    runToEnd({WINE_SERVER, "--wait"}, wineEnvironment(), wineTimeout);
  }

  static void TearDownTestSuite() {
    runToEnd({WINE_SERVER, "--kill"}, wineEnvironment(), wineTimeout);
    removeServerFolder();
    delete server_;
    server_ = nullptr;
  }

  // wineserver keeps its socket and lock in /tmp, in a folder named after
  // the prefix's device and inode, inside a folder of its own, and leaves
  // them when it ends: only this prefix's are removed.
  static void removeServerFolder() {
    struct stat prefix = {};
    if (stat((wineRoot() / "prefix").c_str(), &prefix) != 0) {
      return;
    }
    char name[64];
    std::snprintf(name, sizeof name, "server-%llx-%llx",
                  static_cast<unsigned long long>(prefix.st_dev),
                  static_cast<unsigned long long>(prefix.st_ino));
    for (const auto& entry : fs::directory_iterator("/tmp")) {
      const std::string folder = entry.path().filename().string();
      if ((folder.rfind("wine-", 0) == 0 || folder.rfind(".wine-", 0) == 0) &&
          fs::exists(entry.path() / name)) {
        fs::remove_all(entry.path() / name);
        std::error_code notEmpty;
        fs::remove(entry.path(), notEmpty);
      }
    }
  }

  static fs::path wineRoot() { return fs::path(WINE_ROOT); }

  // Wine's own variables, for the prefix of the suite's.
  static Environment wineVariables() {
    Environment environment;
    environment["WINEPREFIX"] = (wineRoot() / "prefix").string();
    environment["HOME"] = (wineRoot() / "home").string();
    // Quiet but for the frame rate, which Wine's fps channel reports.
    environment["WINEDEBUG"] = "-all,+fps";
    // No .NET or browser engine to fetch, no menu entries on the host.
    environment["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d";
    return environment;
  }

  static Environment wineEnvironment() { return merged(environmentFor(*server_), wineVariables()); }

  static Display* display() { return server_->display(); }

  // Runs the Windows build, once its window shows a frame; without the
  // probe, which is a Linux library. freeglut on Windows takes -display as
  // the name of a Windows display device; without it, it would try DISPLAY,
  // an X name.
  static std::unique_ptr<ProgramUnderTest> startProgram(const std::string& exe) {
    Launch launch;
    launch.command = {WINE, exe, "-display", "\\\\.\\DISPLAY1"};
    launch.probe.clear();
    launch.environment = wineVariables();
    launch.timeout = wineTimeout;
    return std::make_unique<ProgramUnderTest>(*server_, launch);
  }

  // The frame rates Wine has reported so far, about one a second.
  static std::vector<double> reportedFrameRates(const Program& program) {
    static const std::regex rate("@ approx ([0-9.]+)fps");
    const std::string output = program.errorOutput();
    std::vector<double> rates;
    for (auto match = std::sregex_iterator(output.begin(), output.end(), rate);
         match != std::sregex_iterator(); ++match) {
      rates.push_back(std::stod((*match)[1]));
    }
    return rates;
  }

  static XServer* server_;
};

XServer* WindowsTest::server_ = nullptr;

TEST_F(WindowsTest, ZipHoldsTheProgramThatShowsTheFigureAndAnswersTheKeys) {
  const fs::path unpacked = wineRoot() / "zip";
  fs::create_directories(unpacked);
  const Finished unzip = runToEnd({CMAKE_COMMAND, "-E", "tar", "xf", QUORVANE_WINDOWS_ZIP}, {},
                                  wineTimeout, unpacked.string());
  ASSERT_EQ(unzip.status, 0) << unzip.output;
  for (const char* file : {"quorvane.exe", "README.md", "LICENSE.txt", "freeglut-LICENSE.txt"}) {
    EXPECT_TRUE(fs::exists(unpacked / file)) << file << " is not in the ZIP";
  }

  const auto launched = std::chrono::steady_clock::now();
  const std::unique_ptr<ProgramUnderTest> started =
      startProgram((unpacked / "quorvane.exe").string());
  Program* const program = &started->process();
  const Window window = started->window();
  const auto startUp =
      std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - launched);
  std::printf("Under Wine: first frame on screen %lld ms after launch\n",
              static_cast<long long>(startUp.count()));
  RecordProperty("start_up_ms", std::to_string(startUp.count()));
  // On Windows the position asked for is the outer frame's, so only the size
  // is the program's own.
  const WindowGeometry geometry = geometryOf(display(), window);
  EXPECT_EQ(geometry.width, expected::windowWidth);
  EXPECT_EQ(geometry.height, expected::windowHeight);

  // The rate is reported from the second report on; the program's pacing
  // keeps animated frames at least 20 ms apart, so it cannot pass 50 by
  // much.
  ASSERT_TRUE(waitUntil([&] { return reportedFrameRates(*program).size() >= 3; }, wineTimeout))
      << "Wine reported no frame rate: " << program->errorOutput();
  const double framesPerSecond = reportedFrameRates(*program).back();
  std::printf("Under Wine: %.2f frames a second\n", framesPerSecond);
  RecordProperty("frames_per_second", std::to_string(framesPerSecond));
  EXPECT_GT(framesPerSecond, 0.0) << "no frames";
  EXPECT_LT(framesPerSecond, 55.0) << "frames come faster than the pacing allows";

  WalkThrough walk = started->walk();
  walk.quitTimeout = wineTimeout;
  walkThrough(walk, *program);
}

TEST_F(WindowsTest, InstallerInstallsARunningProgramAndUninstallsIt) {
  const fs::path installed = wineRoot() / "prefix/drive_c/Program Files/Quorvane";
  const fs::path shortcut = wineRoot() /
                            "prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/"
                            "Quorvane/Quorvane.lnk";
  const Finished setup =
      runToEnd({WINE, QUORVANE_WINDOWS_SETUP, "/S"}, wineEnvironment(), wineTimeout);
  ASSERT_EQ(setup.status, 0) << setup.output;
  ASSERT_TRUE(fs::exists(installed / "quorvane.exe")) << "nothing installed in " << installed;
  EXPECT_TRUE(fs::exists(shortcut)) << "no Start-menu entry";

  const std::unique_ptr<ProgramUnderTest> program =
      startProgram("C:\\Program Files\\Quorvane\\quorvane.exe");
  tapKey(display(), keysymOf(expected::quitKey));
  EXPECT_EQ(program->process().waitForExit(wineTimeout), expected::exitStatusOfQ)
      << program->process().errorOutput();

  // The uninstaller copies itself away and carries on from there, so the
  // files go a little after it returns.
  const Finished uninstall = runToEnd({WINE, "C:\\Program Files\\Quorvane\\Uninstall.exe", "/S"},
                                      wineEnvironment(), wineTimeout);
  EXPECT_EQ(uninstall.status, 0) << uninstall.output;
  EXPECT_TRUE(waitUntil([&] { return !fs::exists(installed / "quorvane.exe"); }, wineTimeout))
      << "the uninstaller left the program";
  EXPECT_TRUE(waitUntil([&] { return !fs::exists(shortcut); }, wineTimeout))
      << "the uninstaller left the Start-menu entry";
}

}  // namespace
