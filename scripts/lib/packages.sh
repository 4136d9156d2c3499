# shellcheck shell=bash
# shellcheck disable=SC2034 # the lists are for the scripts that source this
# The Debian packages the scripts install, by what they are for, and the
# Debian releases supported.

# The release this machine runs, by its code name.
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
# The releases the project supports, the oldest first. The packages shipped
# are built on the oldest (docs/platforms.md says why) and tried on the
# others (scripts/package --check).
supported_releases=(bookworm trixie)

# What building the program needs.
build_packages=(g++ cmake make pkg-config libglut-dev libgl-dev libgl1-mesa-dri scdoc)
# What a private X server with Mesa's software renderer needs, with what
# building its tool alone needs (tests/display).
display_packages=(xvfb xkb-data x11-xkb-utils libgl1-mesa-dri g++ cmake make libx11-dev)
# What configuring the tests needs, besides building the program.
test_packages=(libx11-dev libxtst-dev libgtest-dev libpng-dev libglib2.0-dev valgrind
  desktop-file-utils)
# The stacks the tests run the program on, but the desktops: window managers
# (twm needs the core fonts, xfwm4 a bus), weston with its X server, and
# zink on lavapipe.
window_manager_packages=(openbox xfwm4 dbus-daemon twm xfonts-base wmctrl weston xwayland
  mesa-vulkan-drivers)
# The desktops (the tests' label "desktops"): GNOME Shell, KWin with its
# Breeze decoration, and sway with grim for its screenshots, xhost to admit
# the tests and the font of its titles, which Debian testing's packages do
# not bring along.
desktop_packages=(gnome-shell kwin-wayland breeze sway grim x11-xserver-utils fonts-dejavu-core)
# The benchmark, and glxgears to compare with.
bench_packages=(libbenchmark-dev nlohmann-json3-dev mesa-utils gnuplot-nox)
# Cross-building and trying the Windows build.
windows_packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nsis wine wine64 dpkg-dev
  strip-nondeterminism)

# Debian 12 and 13 name all of these alike. A release that differs changes
# the lists here, in a case on "$release", and only here.

# Both, for scripts that run every stack.
stack_packages=("${window_manager_packages[@]}" "${desktop_packages[@]}")
