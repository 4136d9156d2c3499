# shellcheck shell=bash
# For the scripts that make the Windows and web artifacts: one time for the
# whole release, and the sums a user checks a download against. See
# docs/releases.md.

# The last commit's time, as Debian's tools take it, is the date every
# artifact records (cmake/reproducible.cmake says where). A value given by the
# caller is kept, so that a tree without its history can be built too.
use_release_time() {
  if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
      echo "$(basename "$0"): not a git clone: set SOURCE_DATE_EPOCH to the release's time" >&2
      exit 1
    }
  fi
  export SOURCE_DATE_EPOCH
  # CPack gives the staged files the modes they were made with, so those
  # follow the umask; Debian builds with this one.
  umask 022
}

# write_checksums FILE...: writes SHA256SUMS, as `sha256sum --check` reads it,
# beside the files given, which lie in one folder. Under
# QUORVANE_ARTIFACTS_ONLY=1 (scripts/check-reproducible) the script ends here,
# its artifacts made and its tests not wanted.
write_checksums() {
  local folder
  folder=$(dirname "$1")
  (cd "$folder" && sha256sum -- "${@##*/}" >SHA256SUMS)
  echo "$folder/SHA256SUMS:"
  sed 's/^/  /' "$folder/SHA256SUMS"
  if [ "${QUORVANE_ARTIFACTS_ONLY:-}" = 1 ]; then
    exit 0
  fi
}
