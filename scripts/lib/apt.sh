# shellcheck shell=bash
# shellcheck disable=SC2154 # script_packages, of packages.sh beside it (common.sh)
# Installing Debian packages: those missing, through sudo unless root.

# Runs a command as root: through sudo unless root already.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}

# dpkg-query's lines are read whole before they are searched: grep -q at the
# end of a pipe stops at its match, and a writer left to write more dies of
# SIGPIPE, which pipefail makes the pipe's status.
is_installed() {
  local statuses
  statuses=$(dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null) || return
  grep -qx 'install ok installed' <<<"$statuses"
}

# Installs those of the given Debian packages that are not installed yet,
# and those the scripts themselves need, each named once, saying how far the
# download and the installation are.
install_packages() {
  local missing=() package
  for package in "$@" "${script_packages[@]}"; do
    is_installed "$package" || [[ " ${missing[*]} " == *" $package "* ]] || missing+=("$package")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  echo "Installing ${missing[*]}, with what they depend on"
  quietly as_root apt-get update -q || return
  # shellcheck disable=SC2016 # an awk program: its $ are awk's
  quietly --progress '
    /^Need to get|^After this operation/ { print "  " $0; fflush() }
    /^Get:/ { if (++got % 25 == 0) { print "  downloaded " got " packages"; fflush() } }
    /^Setting up / { if (++set % 25 == 0) { print "  set up " set " packages"; fflush() } }
    END { if (set) print "  set up " set " packages" }' \
    as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
}
