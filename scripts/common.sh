# Shared by the scripts: installing Debian packages and a private X server.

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

# Installs those of the given Debian packages that are not installed yet.
install_packages() {
  local missing=() package
  for package in "$@"; do
    is_installed "$package" || missing+=("$package")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  echo "Installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# What building the program needs.
build_packages=(g++ cmake make pkg-config libglut-dev libgl-dev libgl1-mesa-dri scdoc)
# What a private X server with Mesa's software renderer needs.
display_packages=(xvfb xkb-data x11-xkb-utils libgl1-mesa-dri)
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
  local id=org.quorvane.Quorvane size expected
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
