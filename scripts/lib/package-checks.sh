# shellcheck shell=bash
# Checks of a Debian package of the program, as a distribution would check it.

package_id=org.quorvane.quorvane

# Fails unless the Debian package given holds exactly the program's files.
check_package_contents() {
  local size expected
  expected=(
    ./usr/bin/quorvane
    "./usr/share/applications/$package_id.desktop"
    ./usr/share/doc/quorvane/changelog.gz
    ./usr/share/doc/quorvane/copyright
  )
  for size in 16 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$package_id.png")
  done
  expected+=(
    "./usr/share/icons/hicolor/scalable/apps/$package_id.svg"
    ./usr/share/man/man1/quorvane.1.gz
    "./usr/share/metainfo/$package_id.metainfo.xml"
  )
  if ! diff <(printf '%s\n' "${expected[@]}" | sort) \
    <(dpkg-deb --contents "$1" | awk '$1 !~ /^d/ { print $6 }' | sort); then
    echo "$1 holds other files than expected (< expected, > found)" >&2
    return 1
  fi
}

# lintian, pedantic, with no error or warning.
lint_package() {
  local cache status=0
  # lintian leaves a cache file in its TMPDIR; give it one that goes.
  cache=$(mktemp -d)
  TMPDIR=$cache lintian --pedantic --fail-on error,warning "$1" || status=$?
  rm -rf "$cache"
  [ "$status" -eq 0 ] && echo "lintian: no error or warning."
  return "$status"
}

# The metainfo, the desktop entry and the manual page in the package given,
# each with no error, warning or pedantic hint from its checker.
check_package_metadata() {
  local contents warnings report status=0
  contents=$(mktemp -d)
  dpkg-deb --extract "$1" "$contents"
  report=$(appstreamcli validate --pedantic --no-net \
    "$contents/usr/share/metainfo/$package_id.metainfo.xml" 2>&1) || status=$?
  echo "$report"
  # Information alone is allowed: the older appstream knows fewer tags.
  if grep -qE '^[EWP]: ' <<<"$report"; then
    echo "appstreamcli has more than information to give" >&2
    status=1
  fi
  desktop-file-validate "$contents/usr/share/applications/$package_id.desktop" || status=$?
  warnings=$(MANROFFSEQ='' MANWIDTH=80 man --warnings -l \
    "$contents/usr/share/man/man1/quorvane.1.gz" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "the manual page does not render cleanly:" >&2
    echo "$warnings" >&2
    status=1
  fi
  rm -rf "$contents"
  [ "$status" -eq 0 ] && echo "appstreamcli, desktop-file-validate and man: no error or warning."
  return "$status"
}

# What checking a package needs, besides the package itself.
# shellcheck disable=SC2034 # for the scripts that source this
package_check_packages=(lintian appstream desktop-file-utils man-db xdotool x11-utils)

# Installs the package given with apt, which installs what it depends on
# from this machine's release; runs the installed program on a private X
# server, ends it with "q" and removes the package again.
try_installed_package() {
  local other
  if is_installed quorvane; then
    echo "The quorvane package is installed already; remove it (sudo apt remove quorvane)" \
      "to check this one." >&2
    return 1
  fi
  if other=$(command -v quorvane); then
    echo "Another quorvane is on PATH at $other (a cmake --install copy?); remove it to check" \
      "the package's, or it would be the one tested." >&2
    return 1
  fi
  start_private_display
  echo "Installing $1 with apt"
  quietly as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "$(realpath "$1")"
  on_exit quietly as_root dpkg -r quorvane
  [ "$(command -v quorvane)" = /usr/bin/quorvane ] ||
    { echo "the package did not install /usr/bin/quorvane" >&2; return 1; }
  run_and_quit quorvane
}
