// The table of desktops: each row names a desktop for its test cases, the
// suite they belong to, the cases besides the walk-through it takes part
// in, and its driver's start. A new desktop is a driver of its own in this
// folder and a row here.
#include "harness/desktop.h"

// The drivers' starts, one in each file of this folder.
std::unique_ptr<Desktop> startBare(const XServer& server);
std::unique_ptr<Desktop> startOpenbox(const XServer& server);
std::unique_ptr<Desktop> startXfwm4(const XServer& server);
std::unique_ptr<Desktop> startTwm(const XServer& server);
std::unique_ptr<Desktop> startWeston(const XServer& server);
std::unique_ptr<Desktop> startGnomeShell(const XServer& server);
std::unique_ptr<Desktop> startKwin(const XServer& server);
std::unique_ptr<Desktop> startSway(const XServer& server);
std::unique_ptr<Desktop> startSwayFloating(const XServer& server);

const std::vector<DesktopKind>& desktopKinds() {
  using Suite = DesktopSuite;
  using Case = DesktopCase;
  // The cleanup cases: the bare Xvfb; xfwm4, whose bus starts a settings
  // service that writes its settings as it ends; weston, which starts its X
  // server and clients of its own and locks a display for them; and GNOME
  // Shell, KWin and sway, with more processes, buses and X displays each.
  // Floating changes nothing in how sway closes a window or what it leaves.
  static const std::vector<DesktopKind> kinds = {
      {"Xvfb", Suite::bare, Case::cleanup, startBare},
      {"Openbox", Suite::windowManagers, Case::closing, startOpenbox},
      {"Xfwm4", Suite::windowManagers, Case::closing | Case::cleanup, startXfwm4},
      {"Twm", Suite::windowManagers, Case::closing, startTwm},
      {"WestonXwayland", Suite::wayland, Case::cleanup, startWeston},
      {"GnomeShell", Suite::desktops, Case::closing | Case::cleanup, startGnomeShell},
      {"KWin", Suite::desktops, Case::closing | Case::cleanup, startKwin},
      {"Sway", Suite::desktops, Case::closing | Case::cleanup, startSway},
      {"SwayFloating", Suite::desktops, Case::walkThrough, startSwayFloating},
  };
  return kinds;
}
