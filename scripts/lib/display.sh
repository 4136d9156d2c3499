# shellcheck shell=bash
# A private X server, and the program's window on it.

# What the tests expect of the program: its title, among others.
# shellcheck source=tests/expected.env
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/expected.env"

# Starts Xvfb on the first free display and exports DISPLAY for it. The
# server ends when the script exits. It is given the number rather than left
# to find one (-displayfd), because only then does it lock the display, and
# X servers that go by the locks, such as a compositor's, stay off it.
start_private_display() {
  local number xvfb_pid
  for ((number = 0; number < 1000; number++)); do
    local lock=/tmp/.X$number-lock
    if [ -e "$lock" ] && kill -0 "$(cat "$lock" 2>/dev/null)" 2>/dev/null; then
      continue
    fi
    [ -e "/tmp/.X11-unix/X$number" ] && [ ! -e "$lock" ] && continue
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    on_exit end_process "$xvfb_pid"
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

# Ends a process this shell started, and waits for it, so that it has
# cleaned up (an X server its lock) before the script goes on.
end_process() {
  kill "$1" 2>/dev/null && wait "$1" 2>/dev/null
  return 0
}

# Prints the id of the program's window once it shows, or fails after 10 s.
wait_for_window() {
  local window=""
  for _ in $(seq 100); do
    window=$(xwininfo -name "$title" 2>/dev/null | awk '/Window id:/ { print $4 }') || true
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
  xdotool mousemove --window "$1" $((windowWidth / 2)) $((windowHeight / 2)) key "$quitKey"
  quit_status=0
  wait "$2" || quit_status=$?
}

# Runs the program given on the display, waits for its window, lets it draw
# for a second, and fails unless "q" ends it with the status "q" gives.
run_and_quit() {
  local program_pid window
  "$@" &
  program_pid=$!
  if ! window=$(wait_for_window); then
    echo "$1 showed no window" >&2
    end_process "$program_pid"
    return 1
  fi
  sleep 1
  quit_with_q "$window" "$program_pid"
  echo "$1 ended with status $quit_status after \"$quitKey\"."
  [ "$quit_status" -eq "$exitStatusOfQ" ]
}
