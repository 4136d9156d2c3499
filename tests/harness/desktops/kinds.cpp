// The desktops the tests know, in the order their cases run: each is one
// driver in this folder, whose row (its cases' name, suite, the cases it
// takes part in besides the walk-through, and its start) stands beside its
// class. A new desktop is a driver of its own and a line here.
#include "harness/desktop.h"

extern const DesktopKind bareKind;
extern const DesktopKind openboxKind;
extern const DesktopKind xfwm4Kind;
extern const DesktopKind twmKind;
extern const DesktopKind westonKind;
extern const DesktopKind gnomeShellKind;
extern const DesktopKind kwinKind;
extern const DesktopKind swayKind;
extern const DesktopKind swayFloatingKind;

const std::vector<DesktopKind>& desktopKinds() {
  static const std::vector<DesktopKind> kinds = {bareKind, openboxKind, xfwm4Kind,
                                                 twmKind,  westonKind,  gnomeShellKind,
                                                 kwinKind, swayKind,    swayFloatingKind};
  return kinds;
}
