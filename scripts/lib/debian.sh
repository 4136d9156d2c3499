# shellcheck shell=bash
# shellcheck disable=SC2154 # lists and paths of the libraries beside it (common.sh)
# Debian's own tools on the package debian/ describes: the source package
# made from the last commit, a build root for each release, and sbuild,
# autopkgtest, piuparts, lintian and blhc on them. docs/packaging.md tells
# what each check is and how to run it alone.

# Where the build roots lie: made once by mmdebstrap and kept, so that each
# stage of a run unpacks the same tarball rather than making its own.
chroots=$project_root/build/chroots
# The tools' own temporary files go here too, not in /tmp.
debian_tmp=$project_root/build/debian-tmp

# Where scripts/package releases what it built on the release given, and
# where a release is taken from: build/package for the oldest supported, the
# one shipped, build/package-RELEASE for another.
release_folder() {
  if [ "$1" = "${supported_releases[0]}" ]; then
    echo build/package
  else
    echo "build/package-$1"
  fi
}

# This machine's Debian mirrors, whatever release its own sources name: the
# archive's, and the security archive's.
debian_mirrors() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -s "$file" ] || continue
    sed -En 's/^URIs:[[:space:]]*//p; s/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/p' "$file"
  done | tr ' ' '\n' | grep -E '/debian(-security)?/?$' | sort -u
}

# The apt source lines of a release on this machine's mirrors, one a line.
# A release not supported yet, Debian testing, has no updates suite and,
# before it is released, no security one.
debian_sources() {
  local suite=$1 uri supported=false
  [[ " ${supported_releases[*]} " == *" $suite "* ]] && supported=true
  while read -r uri; do
    if [[ "$uri" == *-security* ]]; then
      ! $supported || echo "deb $uri $suite-security main"
    else
      echo "deb $uri $suite main"
      ! $supported || echo "deb $uri $suite-updates main"
    fi
  done < <(debian_mirrors)
}

# Prints the path of the build root of the release given, a tarball that
# sbuild, autopkgtest and piuparts unpack: made by mmdebstrap unless one of
# today's is there already. The buildd variant holds what every build has;
# apt's lists are kept, so that autopkgtest and piuparts install from them.
build_root() {
  local suite=$1 tarball=$chroots/$1-amd64.tar.gz sources
  mkdir -p "$chroots" "$debian_tmp"
  if [ -n "$(find "$tarball" -mmin -1440 2>/dev/null)" ]; then
    echo "$tarball"
    return 0
  fi
  mapfile -t sources < <(debian_sources "$suite")
  if [ "${#sources[@]}" -eq 0 ]; then
    echo "this machine's apt sources name no Debian mirror" >&2
    return 1
  fi
  echo "  making the $suite build root with mmdebstrap" >&2
  # Written under another name and moved, so that no half-made root is taken.
  TMPDIR=$debian_tmp quietly mmdebstrap --mode=root --variant=buildd --include=apt-utils \
    --skip=cleanup/apt/lists "$suite" "$tarball.part.tar.gz" "${sources[@]}" </dev/null >&2 || return
  mv "$tarball.part.tar.gz" "$tarball"
  echo "$tarball"
}

# Runs a command in a mount namespace of its own, in which root has
# subordinate ids: sbuild's and autopkgtest's unshare modes map them from
# /etc/subuid and /etc/subgid, and a machine set up for people gives root
# none. Rather than write them into /etc, a file of this tree's is mounted
# over each, for this command alone. An ordinary user's own ids are used as
# they are.
unshared() {
  if [ "$(id -u)" -ne 0 ] || grep -q '^root:' /etc/subuid 2>/dev/null; then
    TMPDIR=$debian_tmp "$@"
    return
  fi
  if [ ! -f /etc/subuid ] || [ ! -f /etc/subgid ]; then
    echo "/etc/subuid or /etc/subgid is missing (the passwd package makes them)" >&2
    return 1
  fi
  local ids=$debian_tmp/subordinate-ids
  mkdir -p "$debian_tmp"
  echo "root:1000000:65536" >"$ids"
  # shellcheck disable=SC2016 # the inner shell's own arguments
  TMPDIR=$debian_tmp unshare --mount --propagation private sh -c \
    'mount --bind "$0" /etc/subuid && mount --bind "$0" /etc/subgid && exec "$@"' "$ids" "$@"
}

# Fails, naming them, if the tree has changes that are not committed: the
# source package is made from the last commit, and would not hold them.
require_clean_tree() {
  local changes
  changes=$(git status --porcelain --untracked-files=normal)
  if [ -n "$changes" ]; then
    echo "The tree has changes that are not committed; the package is made from the last" \
      "commit, so commit or stash them first:" >&2
    echo "  ${changes//$'\n'/$'\n'  }" >&2
    return 1
  fi
}

# The version debian/changelog gives.
debian_version() {
  dpkg-parsechangelog -l debian/changelog -S Version
}

# Fails unless debian/changelog's upstream version is the project's: the
# Debian revision after it is Debian's own.
require_debian_version_agrees() {
  local version upstream
  version=$(debian_version) || return
  upstream=$(project_fact version) || return
  if [ "${version%-*}" != "$upstream" ]; then
    echo "debian/changelog's version $version is not of the project's version $upstream" \
      "(project.json)" >&2
    return 1
  fi
}

# Fails unless the binary package given says of itself what project.json
# says of the project: its maintainer is the project's contact, and its
# description's summary the project's (debian/control writes them as Debian
# has them).
require_package_facts_agree() {
  local field expected actual
  for field in Maintainer:contact Description:summary; do
    expected=$(project_fact "${field#*:}") || return
    # The field's first line, cut here from the whole field: a reader that
    # stops after one line leaves dpkg-deb, which writes a line at a time,
    # to die of SIGPIPE when it writes the next.
    actual=$(dpkg-deb --field "$1" "${field%:*}") || return
    actual=${actual%%$'\n'*}
    if [ "$actual" != "$expected" ]; then
      echo "$(basename "$1")'s ${field%:*} is \"$actual\", not project.json's ${field#*:}" \
        "\"$expected\"" >&2
      return 1
    fi
  done
}

# Makes the source package of the last commit in the folder given: the
# upstream tarball, everything but debian/ as `git archive` gives it, and
# dpkg-source's .dsc and debian.tar.xz. Prints the path of the .dsc.
make_source_package() {
  local folder=$1 version upstream tree
  version=$(debian_version)
  upstream=${version%-*}
  tree=$folder/quorvane-$upstream
  rm -rf "$folder"
  mkdir -p "$folder"
  git archive --format=tar --prefix="quorvane-$upstream/" HEAD -- . ':(exclude)debian' |
    gzip -9n >"$folder/quorvane_$upstream.orig.tar.gz"
  tar -xzf "$folder/quorvane_$upstream.orig.tar.gz" -C "$folder"
  git archive HEAD debian | tar -x -C "$tree"
  (cd "$folder" && quietly dpkg-source --build "quorvane-$upstream") || return
  rm -rf "$tree"
  echo "$(realpath "$folder")/quorvane_$version.dsc"
}

# Builds the source package given with sbuild in the build root of the
# release given, into the folder given; further arguments go to sbuild
# (--host=arm64, --source). The build's log is FOLDER/*.build. Fails with
# the log's error lines, which name the cause, and the stage that failed.
sbuild_package() {
  local dsc=$1 suite=$2 folder=$3 tarball status=0
  shift 3
  tarball=$(build_root "$suite") || return
  mkdir -p "$folder"
  # The .changes names the distribution debian/changelog targets, as
  # lintian wants; the root built in is the release's all the same.
  unshared sbuild --chroot-mode=unshare --chroot="$tarball" \
    --dist="$(dpkg-parsechangelog -l debian/changelog -S Distribution)" --build-dir="$folder" --no-run-lintian --no-run-autopkgtest --no-run-piuparts \
    "$@" "$dsc" >"$folder/sbuild.out" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    # The first 40 lines of those that name the cause, taken from all of
    # them: head at the end of the pipe would end grep and cut by SIGPIPE,
    # and set -e the script with them, before it said what failed.
    local causes=()
    mapfile -t causes < <(grep -hE -A2 '(CMake Error|error:|^E: |Unmet build dependencies|^Fail-Stage:)' \
      "$folder/sbuild.out" "$folder"/*Z.build 2>/dev/null | cut -c1-200)
    [ "${#causes[@]}" -eq 0 ] || printf '%s\n' "${causes[@]:0:40}" >&2
    echo "sbuild could not build $(basename "$dsc") for $suite ($*); the log is in $folder" >&2
    return "$status"
  fi
}

# lintian, pedantic, on the .changes given (the source and the binaries):
# no error or warning, the overrides in debian/ each saying why.
lint_changes() {
  local status=0
  TMPDIR=$debian_tmp lintian --pedantic --fail-on error,warning --suppress-tags \
    very-long-line-length-in-source-file "$1" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "lintian found errors or warnings in $(basename "$1") (above)" >&2
    return "$status"
  fi
  echo "lintian: no error or warning in $(basename "$1")."
}

# blhc on the build log given: every hardening flag on every compiler and
# linker line.
check_build_flags() {
  if ! blhc --debian --line-numbers "$1"; then
    echo "blhc: the build in $1 missed hardening flags (above)" >&2
    return 1
  fi
  echo "blhc: no flag missing in $(basename "$1")."
}

# autopkgtest: the source package's DEP-8 tests (debian/tests/control) on
# the binary packages of the .changes given, installed in a testbed
# unpacked from the build root of the release given.
test_installed() {
  local changes=$1 suite=$2 folder=$3 tarball status=0
  tarball=$(build_root "$suite") || return
  rm -rf "$folder"
  unshared autopkgtest --output-dir "$folder" "$changes" -- \
    unshare --tarball "$tarball" --prefix "$debian_tmp/autopkgtest." >"$folder.log" 2>&1 ||
    status=$?
  sed -n '/@@@@ summary/,$p' "$folder.log"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$folder.log" >&2
    echo "autopkgtest: the DEP-8 tests failed on $suite (status $status); the log is $folder.log" >&2
    return "$status"
  fi
}

# piuparts: the binary package installed in the build root of the release
# given, removed and purged, with nothing left behind. (It could upgrade
# from a previous build too; none has been released.) debconf's working
# folder is not counted: debconf makes it as the dependencies are set up,
# and leaves it, whatever package is tested.
test_install_remove() {
  local deb=$1 suite=$2 log=$3 tarball mirror status=0
  tarball=$(build_root "$suite") || return
  mirror=$(debian_sources "$suite" | awk 'NR == 1 { print $2 }')
  TMPDIR=$debian_tmp piuparts --basetgz="$tarball" --distribution="$suite" \
    --mirror="$mirror main" --tmpdir="$debian_tmp" --log-file="$log" \
    --ignore=/var/cache/debconf/tmp.ci/ \
    --no-upgrade-test "$deb" >/dev/null 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "piuparts failed on $(basename "$deb") in $suite; the log is $log" >&2
    return "$status"
  fi
  echo "piuparts: $(basename "$deb") installs, removes and purges cleanly on $suite."
}

# reprotest on the source package given: built once as a control and once
# with every variation it makes (build path, time, time zone, locale,
# umask, file order, host and domain name, kernel, CPUs, ASLR, home,
# environment, PATH), on this machine, and the .deb files compared. It
# cannot vary the user and group here: that takes two more users in this
# machine's /etc/passwd. The time is always moved, 398 days on, where
# reprotest would otherwise choose at random whether to. diffoscope's report
# of any difference goes to the folder given.
reproduce() {
  local dsc=$1 store=$2 log=$2.log status=0
  rm -rf "$store"
  (cd "$(dirname "$dsc")" && TMPDIR=$debian_tmp reprotest --verbosity 1 --store-dir="$store" \
    --variations=+all,-user_group --vary=time.faketimes+=+398days "$(basename "$dsc")" -- null) >"$log" 2>&1 || status=$?
  grep -E '^(Reproduction|No differences|[0-9a-f]{64} )' "$log" | sed 's/^/  /'
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "reprotest: the builds of $(basename "$dsc") differ or failed; the log is $log and" \
      "diffoscope's report is in $store" >&2
    return "$status"
  fi
}
