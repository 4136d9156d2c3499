# shellcheck shell=bash
# A private X server, and the program's window on it.

# What the tests expect of the program: its title, among others.
# shellcheck source=tests/expected.env
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/expected.env"

# Starts a private X server as the tests start theirs, through private_display
# (tests/tools/private_display.cpp): under the machine-wide display mutex, on
# the first free display, locked, and with -noreset, as an X server that
# resets when its last client leaves drops a client that connects meanwhile
# (the window poll's xwininfo leaving as the program connects). Exports
# DISPLAY for it; the server ends when the script exits. The tool is built on
# its own (tests/display), which needs only what display_packages installs.
start_private_display() {
  local project ready display_pid
  project=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")
  quietly cmake -S "$project/tests/display" -B "$project/build/display" \
    -DCMAKE_BUILD_TYPE=Release || return
  quietly cmake --build "$project/build/display" --parallel || return
  ready=$(mktemp)
  on_exit rm -f "$ready"
  # Its command names the display and stays until the script ends it.
  # shellcheck disable=SC2016 # for the command's shell to expand
  "$project/build/display/private_display" \
    bash -c 'echo "$DISPLAY" >"$0" && exec sleep infinity' "$ready" &
  display_pid=$!
  on_exit end_process "$display_pid"
  # private_display bounds its own waits, and exits if it cannot start one.
  while [ ! -s "$ready" ]; do
    if ! kill -0 "$display_pid" 2>/dev/null; then
      echo "no private X server started" >&2
      return 1
    fi
    sleep 0.05
  done
  DISPLAY=$(cat "$ready")
  export DISPLAY LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
}

# Prints the id of the program's window once it is viewable, or fails after
# a minute, as the tests' own wait does: the window exists, titled, before
# it is mapped, and keys sent to it before then go elsewhere. A first start
# in a new root, with cold caches on a busy two-core machine, takes seconds.
wait_for_window() {
  local info window
  for _ in $(seq 600); do
    info=$(xwininfo -name "$title" 2>/dev/null) || true
    window=$(awk '/Window id:/ { print $4 }' <<<"$info")
    if [ -n "$window" ] && grep -q 'Map State: IsViewable' <<<"$info"; then
      echo "$window"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Presses "q" with the pointer in the middle of the window given, where keys
# go, waits up to 10 s for the process given to end and sets quit_status to
# its exit status (124 if it did not end, and it is ended). Not for a
# subshell: only the shell that started the process can wait for it.
quit_with_q() {
  xdotool mousemove --window "$1" $((windowWidth / 2)) $((windowHeight / 2)) key "$quitKey"
  for _ in $(seq 100); do
    kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$2" 2>/dev/null; then
    echo "the program did not end on \"$quitKey\"" >&2
    end_process "$2"
    quit_status=124
    return 0
  fi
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
