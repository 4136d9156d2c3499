# shellcheck shell=bash
# shellcheck disable=SC2154 # usage, each script's own usage line
# What every script shares: saying which step it is at, taking an option's
# value, naming the command that ended it under set -e, keeping a step's
# output and showing it only if the step fails, ending what it started, and a
# stack of exit handlers.

# The step a script is at, on a line of its own.
step() {
  echo "== $(basename "$0"): $*"
}

# Sets the variable named to an option's value if the check given takes it;
# else prints the script's usage line (its variable usage) and exits with
# status 2, as the scripts do for an option they do not know:
#   --jobs) option_value jobs is_positive_number "${2:-}"; shift ;;
option_value() {
  "$2" "$3" || { echo "$usage" >&2; exit 2; }
  printf -v "$1" '%s' "$3"
}

# Whether the word given is a positive whole number (--jobs N, --repeat N).
is_positive_number() {
  [[ "$1" =~ ^[1-9][0-9]*$ ]]
}

# A script that set -e ends says which command ended it, where, and with what
# status: a command killed by a signal (141, SIGPIPE) prints nothing of its
# own. errtrace carries the handler into functions. bash runs no ERR trap
# where set -e would not end the script (in an if's test, before || or &&,
# under !). Only the script's own shell names a failure: a subshell's
# failure is named where the script takes it up (a pipeline, a ( ) list),
# and one in a process substitution or, where set -e does not reach, a
# command substitution ends nothing.
name_failed_command() {
  local status=$? statuses=("${PIPESTATUS[@]}") file=${BASH_SOURCE[1]:-$0} line=${BASH_LINENO[0]}
  local command=$BASH_COMMAND where what signal
  [[ $- == *e* ]] && [ "$BASHPID" -eq $$ ] || return 0
  # After a function's return, the command is that return, and of a pipeline
  # it is the last command, whatever failed: the line itself names what ran.
  if { [[ "$command" == return* ]] || [ "${#statuses[@]}" -gt 1 ]; } && [ -r "$file" ]; then
    command=$(sed -n "${line}s/^[[:space:]]*//p" "$file")
  fi
  where="$file, line $line"
  [ "${FUNCNAME[1]:-main}" = main ] || where+=" (in ${FUNCNAME[1]})"
  what="\`$command\` ended with status $status"
  if [ "$status" -gt 128 ] && signal=$(kill -l "$((status - 128))" 2>/dev/null); then
    what+=" (SIG$signal)"
  fi
  [ "${#statuses[@]}" -le 1 ] || what+=", its commands with ${statuses[*]}"
  echo "$(basename "$0"): $where: $what" >&2
}
set -o errtrace
trap name_failed_command ERR

# Runs a command with its output kept in a log and shown, with the command,
# only if it fails. With --progress PROGRAM, the output also goes through the
# awk PROGRAM as it comes, which prints how far the command is.
quietly() {
  local progress="" status=0 scratch_write scratch_read
  if [ "${1:-}" = --progress ]; then
    progress=$2
    shift 2
  fi
  open_scratch
  if [ -n "$progress" ]; then
    "$@" 2>&1 | tee "/dev/fd/$scratch_write" | awk "$progress" || status=$?
  else
    "$@" >&"$scratch_write" 2>&1 || status=$?
  fi
  if [ "$status" -ne 0 ]; then
    cat <&"$scratch_read" >&2
    echo "$(basename "$0"): failed with status $status: $*" >&2
  fi
  exec {scratch_write}>&- {scratch_read}<&-
  return "$status"
}

# A scratch file that leaves nothing behind, however the script ends: it is
# opened and its name removed at once. Sets scratch_write and scratch_read to
# a descriptor that writes it and one that reads it from the start; the
# caller closes both.
open_scratch() {
  local path
  path=$(mktemp)
  # shellcheck disable=SC2094 # two descriptors of one file, on purpose
  exec {scratch_write}>"$path" {scratch_read}<"$path"
  rm -f "$path"
}

# Ends a process this shell started, and waits for it, so that it has
# cleaned up (an X server its lock) before the script goes on.
end_process() {
  kill "$1" 2>/dev/null && wait "$1" 2>/dev/null
  return 0
}

# Handlers run when the script exits, the last added first, each whatever the
# others did, interrupted or ended by a signal too. A handler may change
# exit_status, the status the script exits with.
exit_handlers=()
on_exit() {
  exit_handlers+=("$(printf '%q ' "$@")")
  trap run_exit_handlers EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}
run_exit_handlers() {
  exit_status=$?
  local i
  for ((i = ${#exit_handlers[@]} - 1; i >= 0; i--)); do
    eval "${exit_handlers[i]}" || true
  done
  exit "$exit_status"
}
