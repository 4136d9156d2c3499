# shellcheck shell=bash
# Building the CMake presets of CMakePresets.json.

# How many compilers a build runs at once: as many as use_jobs (load.sh) set,
# or, in a script that takes no --jobs, as this script has cores.
build_jobs() {
  echo "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}

# Configures and builds a CMake preset, showing how far the build is and,
# should a step fail, its output. Arguments after the preset go to the
# configure step; BUILD_PRESET names a build preset other than the
# configure preset's namesake.
build_preset() {
  local preset=$1
  shift
  echo "  configuring (preset $preset)"
  quietly cmake --preset "$preset" "$@" || return
  # shellcheck disable=SC2016 # an awk program: its $ are awk's
  quietly --progress '
    match($0, /^\[ *[0-9]+%\]/) {
      percent = substr($0, RSTART + 1, RLENGTH - 3) + 0
      if (percent >= shown + 10 || (percent == 100 && shown < 100)) {
        shown = percent; print "  building: " percent "%"; fflush()
      }
    }' cmake --build --preset "${BUILD_PRESET:-$preset}" --parallel "$(build_jobs)"
}
