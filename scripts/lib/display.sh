# shellcheck shell=bash
# shellcheck disable=SC2154 # lists and paths of the libraries beside it (common.sh)
# shellcheck disable=SC2034 # ended_status, for the caller
# A private X server, and the program's window on it.

# What the tests expect of the program: its title, among others.
# shellcheck source=tests/expected.env
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/expected.env"

# Starts a private X server as the tests start theirs, through private_display
# (tests/tools/private_display.cpp): under the machine-wide display mutex, on
# the first free display, locked, and with -noreset, as an X server that
# resets when its last client leaves drops a client that connects meanwhile
# (the window poll's xwininfo leaving as the program connects). Exports the
# environment it gives its command, DISPLAY and Mesa's software renderer as
# the tests choose it; the server ends when the script exits. The tool is
# built on its own (tests/display), which needs only what display_packages
# installs.
start_private_display() {
  local build=$project_root/build/display ready display_pid variable name
  quietly cmake -S "$project_root/tests/display" -B "$build" -DCMAKE_BUILD_TYPE=Release || return
  quietly cmake --build "$build" --parallel "$(build_jobs)" || return
  ready=$(mktemp)
  on_exit rm -f "$ready" "$ready.part"
  # Its command writes the environment it was given, whole, and stays until
  # the script ends it.
  # shellcheck disable=SC2016 # for the command's shell to expand
  "$build/private_display" \
    bash -c 'env -0 >"$0.part" && mv "$0.part" "$0" && exec sleep infinity' "$ready" &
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
  # What it set or changed, but the shell's own bookkeeping.
  while IFS= read -r -d '' variable; do
    name=${variable%%=*}
    [[ "$name" =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] || continue
    case "$name" in SHLVL | _ | PWD | OLDPWD) continue ;; esac
    [ "${!name-}" = "${variable#*=}" ] || export "${variable?}"
  done <"$ready"
}

# Prints the id of the program's window once it is viewable, or fails after
# a minute, as the tests' own wait does: the window exists, titled, before
# it is mapped, and keys sent to it before then go elsewhere. A first start
# in a new root, with cold caches on a busy two-core machine, takes seconds.
# Its id is printed in hexadecimal, as xprop and xwininfo print ids.
wait_for_window() {
  local window
  if window=$(timeout 60 xdotool search --sync --limit 1 --onlyvisible --name "^${title//./\\.}\$") &&
    [ -n "$window" ]; then
    printf '0x%x\n' "$window"
    return 0
  fi
  echo "no viewable window titled \"$title\" within 60 s" >&2
  return 1
}

# Waits up to 20 s for the process given to end and sets ended_status to its
# exit status; if it did not end, says so, ends it, and sets 124. Not for a
# subshell: only the shell that started the process can wait for it.
wait_for_end() {
  for _ in $(seq 200); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$1" 2>/dev/null; then
    echo "process $1 was still running 20 s later; ended" >&2
    end_process "$1"
    ended_status=124
    return 0
  fi
  ended_status=0
  wait "$1" || ended_status=$?
}

# Presses "q" with the pointer in the middle of the window given, where keys
# go, and waits for the process given to end (wait_for_end).
quit_with_q() {
  xdotool mousemove --window "$1" $((windowWidth / 2)) $((windowHeight / 2)) key "$quitKey"
  wait_for_end "$2"
}
