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

# Starts Xvfb on the first free display and exports DISPLAY for it. The
# server ends with the calling shell.
start_private_display() {
  local number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
  local tries=0
  while [ ! -s "$number_file" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "Xvfb did not start" >&2
      return 1
    fi
    sleep 0.1
  done
  export DISPLAY=":$(head -n 1 "$number_file")"
  rm -f "$number_file"
  export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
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
