# shellcheck shell=bash
# How many jobs the scripts run at once (--jobs of scripts/test, scripts/check
# and scripts/web), and running on some cores alone with the others kept
# busy, as a busy machine with few cores meets a race (--cores and --load of
# scripts/test and scripts/web).

# The cores, one a line, that a command run under `taskset -c LIST` has, or
# with no LIST this script's own. Fails on a LIST taskset refuses.
pinned_cores() {
  local listing
  if [ -n "${1:-}" ]; then
    listing=$(taskset -c "$1" bash -c 'taskset -pc $$') || return
  else
    listing=$(taskset -pc $$) || return
  fi
  # "pid N's current affinity list: 0-3,8"
  tr ',' '\n' <<<"${listing##*: }" | awk -F- '{ for (i = $1; i <= ($2 == "" ? $1 : $2); i++) print i }'
}

# Whether LIST is a core list taskset takes (--cores of scripts/test and
# scripts/web).
is_core_list() {
  [[ "$1" =~ ^[0-9]+([,-][0-9]+)*$ ]] && pinned_cores "$1" >/dev/null
}

# Sets jobs, how many compilers, tests and linters run at once: the N of
# --jobs N if given, else as many as the cores there are to use, those of the
# LIST of --cores LIST or else this script's own. It is exported where CMake,
# CTest and Emscripten read it, so that a build or a test run started from
# here, by another script or by CMake, keeps to it too:
#   use_jobs "$jobs" "$cores"
use_jobs() {
  jobs=${1:-}
  if [ -z "$jobs" ]; then
    jobs=$(pinned_cores "${2:-}" | wc -l) || return
  fi
  # Emscripten counts every core of the machine, whatever the script may use.
  export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs EMCC_CORES=$jobs
}

# Keeps every core but those of the LIST given (pinned_cores) busy with
# stress-ng until the script ends.
load_other_cores() {
  local mine busy
  mine=$(pinned_cores "${1:-}") || return
  mapfile -t busy < <(comm -23 <(seq 0 $(($(nproc --all) - 1)) | sort) <(sort <<<"$mine"))
  [ "${#busy[@]}" -gt 0 ] || return 0
  stress-ng --quiet --cpu "${#busy[@]}" --taskset "$(IFS=,; echo "${busy[*]}")" &
  on_exit end_process "$!"
}
