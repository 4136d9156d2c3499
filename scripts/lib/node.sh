# shellcheck shell=bash
# shellcheck disable=SC2154 # lists and paths of the libraries beside it (common.sh)
# Node modules as a folder's lock file pins them: the browser tests' and
# ESLint's (tests/web/package.json), and the learner's page's GIF encoder
# (web/learn/package.json).

# Installs node and npm if missing, then the modules of the folder given.
# puppeteer-core drives the browsers that apt installs; it downloads none.
# Node trusts only its own certificate authorities unless told: npm is given
# the system's too, as apt and git use them.
install_node_modules() {
  # Each only if its command is missing: a node from elsewhere than Debian
  # may bring its own npm, which Debian's npm conflicts with.
  command -v node >/dev/null || install_packages "${node_packages[@]}" || return
  command -v npm >/dev/null || install_packages "${npm_packages[@]}" || return
  (cd "$1" && NODE_EXTRA_CA_CERTS="${NODE_EXTRA_CA_CERTS:-/etc/ssl/certs/ca-certificates.crt}" \
    PUPPETEER_SKIP_DOWNLOAD=1 quietly npm ci --no-audit --no-fund)
}

install_web_test_modules() {
  install_node_modules tests/web
}
