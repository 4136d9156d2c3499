# Shared by the scripts, which run with pipefail: installing Debian packages,
# building presets, and a private X server.

# Runs a command as root: through sudo unless root already.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}

is_installed() {
  dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q '^install ok installed$'
}

# The step a script is at, on a line of its own.
step() {
  echo "== $(basename "$0"): $*"
}

# Runs a command with its output kept, shown only if it fails.
quietly() {
  local log status=0
  log=$(mktemp)
  "$@" >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || cat "$log" >&2
  rm -f "$log"
  return "$status"
}

# Installs those of the given Debian packages that are not installed yet,
# each named once, saying how far the download and the installation are.
install_packages() {
  local missing=() package
  for package in "$@"; do
    is_installed "$package" || [[ " ${missing[*]} " == *" $package "* ]] || missing+=("$package")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  echo "Installing ${missing[*]}, with what they depend on"
  quietly as_root apt-get update -q
  local log status=0
  log=$(mktemp)
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}" 2>&1 | tee "$log" |
    awk '/^Need to get/ { print "  " $0; fflush() }
         /^Get:/ { if (++got % 25 == 0) { print "  downloaded " got " packages"; fflush() } }
         /^Setting up / { if (++set % 25 == 0) { print "  set up " set " packages"; fflush() } }
         END { if (set) print "  set up " set " packages" }' || status=$?
  [ "$status" -eq 0 ] || cat "$log" >&2
  rm -f "$log"
  return "$status"
}

# Configures and builds a CMake preset, showing how far the build is and,
# should a step fail, its output. Arguments after the preset go to the
# configure step; BUILD_PRESET names a build preset other than the
# configure preset's namesake.
build_preset() {
  local preset=$1 log
  shift
  log=$(mktemp)
  echo "  configuring (preset $preset)"
  if ! cmake --preset "$preset" "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  local status=0
  cmake --build --preset "${BUILD_PRESET:-$preset}" --parallel 2>&1 | tee "$log" |
    awk 'match($0, /^\[ *[0-9]+%\]/) {
           percent = substr($0, RSTART + 1, RLENGTH - 3) + 0
           if (percent >= shown + 10 || (percent == 100 && shown < 100)) {
             shown = percent; print "  building: " percent "%"; fflush()
           }
         }' || status=$?
  [ "$status" -eq 0 ] || cat "$log" >&2
  rm -f "$log"
  return "$status"
}

# What building the program needs.
build_packages=(g++ cmake make pkg-config libglut-dev libgl-dev libgl1-mesa-dri scdoc)
# What a private X server with Mesa's software renderer needs.
display_packages=(xvfb xkb-data x11-xkb-utils libgl1-mesa-dri)
# The other stacks the tests run the program on: window managers (twm needs
# the core fonts), Wayland compositors with their X servers (weston, GNOME
# Shell, KWin with its Breeze decoration, sway with grim for its screenshots
# and xhost to admit the tests), and zink on lavapipe.
stack_packages=(openbox xfwm4 dbus-daemon twm xfonts-base wmctrl weston xwayland
  mesa-vulkan-drivers gnome-shell kwin-wayland breeze sway grim x11-xserver-utils)
# What configuring the tests needs, besides building the program.
test_packages=(libx11-dev libxtst-dev libgtest-dev libpng-dev libglib2.0-dev valgrind
  desktop-file-utils)

# Starts Xvfb on the first free display and exports DISPLAY for it. The
# server ends with the calling shell. It is given the number rather than left
# to find one (-displayfd), because only then does it lock the display, and
# X servers that go by the locks, such as a compositor's, stay off it.
start_private_display() {
  local number
  for ((number = 0; number < 1000; number++)); do
    local lock=/tmp/.X$number-lock
    if [ -e "$lock" ] && kill -0 "$(cat "$lock" 2>/dev/null)" 2>/dev/null; then
      continue
    fi
    [ -e "/tmp/.X11-unix/X$number" ] && [ ! -e "$lock" ] && continue
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    # Waited for, so that it has removed its lock when the script ends.
    trap 'kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null; true' EXIT
    # Ready once it holds the lock and listens; gone if the display was taken.
    local tries=0
    while kill -0 "$xvfb_pid" 2>/dev/null; do
      if [ "$(cat "$lock" 2>/dev/null)" -eq "$xvfb_pid" ] 2>/dev/null &&
        [ -S "/tmp/.X11-unix/X$number" ]; then
        export DISPLAY=":$number" LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
        return 0
      fi
      tries=$((tries + 1))
      if [ "$tries" -gt 300 ]; then
        echo "Xvfb did not start on :$number" >&2
        return 1
      fi
      sleep 0.1
    done
  done
  echo "no free X display for Xvfb" >&2
  return 1
}

# Fails unless the Debian package given holds exactly the program's files.
check_package_contents() {
  local id=org.quorvane.quorvane size expected
  expected=(
    ./usr/bin/quorvane
    ./usr/share/applications/$id.desktop
    ./usr/share/doc/quorvane/changelog.gz
    ./usr/share/doc/quorvane/copyright
  )
  for size in 16 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
  done
  expected+=(
    ./usr/share/icons/hicolor/scalable/apps/$id.svg
    ./usr/share/man/man1/quorvane.1.gz
    ./usr/share/metainfo/$id.metainfo.xml
  )
  if ! diff <(printf '%s\n' "${expected[@]}" | sort) \
    <(dpkg-deb --contents "$1" | awk '$1 !~ /^d/ { print $6 }' | sort); then
    echo "the package holds other files than expected (< expected, > found)" >&2
    return 1
  fi
}

program_title="Quorvane, Ver. 1, Sept 1, 2003, Tamberlin"

# Prints the id of the program's window once it shows, or fails after 10 s.
wait_for_window() {
  local window=""
  for _ in $(seq 100); do
    window=$(xwininfo -name "$program_title" 2>/dev/null | awk '/Window id:/ { print $4 }') || true
    if [ -n "$window" ]; then
      echo "$window"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Presses "q" with the pointer in the middle of the window given, where keys
# go, waits for the process given and sets quit_status to its exit status.
# Not for a subshell: only the shell that started the process can wait for
# it.
quit_with_q() {
  xdotool mousemove --window "$1" 320 240 key q
  quit_status=0
  wait "$2" || quit_status=$?
}
