# shellcheck shell=bash
# The project's own facts (project.json) and its builds' folders
# (CMakePresets.json), read where CMake reads them, with jq.

project_root=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")

# Runs jq on a file of the project's, installing it first if it is missing.
project_jq() {
  command -v jq >/dev/null || install_packages >&2 || return
  jq --exit-status --raw-output "$@"
}

# Prints a fact of project.json: project_fact version, project_fact id.
project_fact() {
  # shellcheck disable=SC2016 # a jq program: its $ are jq's
  project_jq --arg key "$1" '.[$key]' "$project_root/project.json"
}

# Prints a field of the configure preset given, the project's folder in
# place of ${sourceDir}: preset_field release binaryDir, preset_field web
# cacheVariables.CPACK_OUTPUT_FILE_PREFIX.
preset_field() {
  project_jq --arg name "$1" --arg source "$project_root" \
    ".configurePresets[] | select(.name == \$name) | .$2 | sub(\"\\\\$\\\\{sourceDir}\"; \$source)" \
    "$project_root/CMakePresets.json" || {
    echo "no field $2 in a configure preset $1 of CMakePresets.json" >&2
    return 1
  }
}

# Prints the build folder of the configure preset given.
preset_folder() {
  preset_field "$1" binaryDir
}

# Clones this project's last commit into the folder given, checked out
# detached at it: a tree of what is committed, and nothing else.
clone_commit() {
  local commit
  commit=$(git -C "$project_root" rev-parse HEAD) || return
  git -c advice.defaultBranchName=false clone --quiet --no-hardlinks "$project_root" "$1" &&
    git -C "$1" checkout --quiet --detach "$commit"
}

# The frames of one whole tour of the figure, as scripts/run takes them: 2 pi
# in s at the step given a frame, to the nearest whole frame.
tour_frames() {
  awk -v step="$1" 'BEGIN { printf "%d", 2 * atan2(0, -1) / step + 0.5 }'
}
