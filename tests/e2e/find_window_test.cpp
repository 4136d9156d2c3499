// How the tests find the program's window among the windows on an X server:
// a frame that carries the window's title, as GNOME Shell's do, is passed
// over, even while it is the only viewable window with that title.
#include <X11/Xatom.h>
#include <gtest/gtest.h>

#include "harness/x_server.h"

namespace {

constexpr char title[] = "the window sought";

class FindWindowTest : public testing::Test {
 protected:
  // A frame around a client window, both titled alike, as a frames client
  // draws it: the frame mapped, the window inside it not yet.
  void SetUp() override {
    const Window root = DefaultRootWindow(display());
    frame_ = XCreateSimpleWindow(display(), root, 0, 0, 100, 100, 0, 0, 0);
    window_ = XCreateSimpleWindow(display(), frame_, 10, 30, 80, 60, 0, 0, 0);
    XStoreName(display(), frame_, title);
    XStoreName(display(), window_, title);
    XMapWindow(display(), frame_);
    XSync(display(), False);
  }

  void nameTheFramedWindow() {
    const Atom frameFor = XInternAtom(display(), "_MUTTER_FRAME_FOR", False);
    XChangeProperty(display(), frame_, frameFor, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&window_), 1);
    XSync(display(), False);
  }

  Display* display() const { return server_.display(); }

  XServer server_;
  Window frame_ = 0;
  Window window_ = 0;
};

TEST_F(FindWindowTest, TakesATitledFrameForTheWindowWhenNothingMarksIt) {
  EXPECT_EQ(findWindow(display(), title, Millis(2000)), frame_);
}

TEST_F(FindWindowTest, PassesOverAFrameThatNamesTheWindowItFrames) {
  nameTheFramedWindow();
  // The server has the name (synced): one look at its windows is enough.
  EXPECT_EQ(findWindow(display(), title, Millis(0)), 0u) << "took the frame for the window";
  XMapWindow(display(), window_);
  XSync(display(), False);
  EXPECT_EQ(findWindow(display(), title, Millis(2000)), window_);
}

}  // namespace
