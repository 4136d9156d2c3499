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

# What the scripts themselves need, which install_packages brings along with
# any list: jq, for project.json and CMakePresets.json.
script_packages=(jq)
# What building the program needs.
build_packages=(g++ cmake make pkg-config libglut-dev libgl-dev libgl1-mesa-dri scdoc)
# What a private X server with Mesa's software renderer needs, with what
# building its tool alone needs (tests/display).
display_packages=(xvfb xkb-data x11-xkb-utils libgl1-mesa-dri g++ cmake make libx11-dev)
# What configuring the tests needs, besides building the program.
test_packages=(libx11-dev libxtst-dev libgtest-dev libpng-dev libglib2.0-dev valgrind
  desktop-file-utils nodejs libglm-dev)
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
# Building the benchmark, and glxgears to compare with; and plotting what it
# measured.
bench_packages=(libbenchmark-dev nlohmann-json3-dev mesa-utils)
plot_packages=(gnuplot-nox)
# The program's window on a private display: found, keys sent to it, and
# pictures of it taken (scripts/run).
window_tool_packages=(x11-utils xdotool imagemagick)
# Joining a tour's frames into one GIF (scripts/run).
gif_packages=(gifsicle)
# Taking the GIF's frames apart, to judge each (scripts/diagram --check).
gif_frame_packages=(imagemagick)
# Cross-building and trying the Windows build.
windows_packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nsis wine wine64 dpkg-dev
  strip-nondeterminism)
# Building the web page, its ZIP and its learner's page.
web_packages=(emscripten cmake make nodejs strip-nondeterminism cmark-gfm)
# The browsers the page is tested in. Chromium run by an ordinary user
# sandboxes itself through user namespaces, or, where there are none to be
# had (in a chroot, say), through chromium-sandbox's helper.
browser_packages=(chromium chromium-sandbox firefox-esr)
# Node and npm, for the node modules of tests/web and web/learn.
node_packages=(nodejs)
npm_packages=(npm)
# Cross-building the arm64 probe and running the arm64 package under
# emulation, in a root of its Depends.
arm64_packages=(g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user-static mmdebstrap)
# Format and lint (scripts/check); dpkg-dev to read debian/changelog.
lint_packages=(clang-format clang-tidy shellcheck dpkg-dev)
# Drawing the icon.
icon_packages=(librsvg2-bin gawk imagemagick pngquant)
# Comparing two builds of the Windows and web artifacts under reprotest
# (reprotest_packages, below): a clone to build from, diffoscope for what
# differs, with unzip, without which it compares a ZIP's bytes alone and not
# the files inside, and sudo, through which reprotest varies the host's name.
reproducible_packages=(git diffoscope-minimal unzip sudo)
# Making a brand-new root and cloning into it.
fresh_root_packages=(mmdebstrap git)
# Keeping the other cores busy (scripts/test --load).
load_packages=(stress-ng)
# Building and checking the Debian packages on this machine; the build's own
# dependencies come into each build root from debian/control.
debian_tool_packages=(sbuild mmdebstrap uidmap autopkgtest lintian piuparts blhc dpkg-dev git)
# What reprotest needs to vary the time, the file order and the locale.
reprotest_packages=(reprotest faketime disorderfs fuse3 locales-all)

# Debian 12 and 13 name all of these alike. A release that differs changes
# the lists here, in a case on "$release", and only here.

# Both, for scripts that run every stack.
stack_packages=("${window_manager_packages[@]}" "${desktop_packages[@]}")
