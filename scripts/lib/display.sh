# shellcheck shell=bash
# shellcheck disable=SC2154 # lists and paths of the libraries beside it (common.sh)
# shellcheck disable=SC2034 # quit_status, for the caller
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
  quietly cmake --build "$build" --parallel || return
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
