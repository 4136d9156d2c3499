# shellcheck shell=bash
# The browser tests' node modules (tests/web/package.json), for the tests
# and for ESLint.

# Installs node and npm if missing, then the modules as the lock file pins
# them. puppeteer-core drives the browsers that apt installs; it downloads
# none. Node trusts only its own certificate authorities unless told: npm
# is given the system's too, as apt and git use them.
install_web_test_modules() {
  command -v node >/dev/null || install_packages nodejs
  command -v npm >/dev/null || install_packages npm
  (cd tests/web && NODE_EXTRA_CA_CERTS="${NODE_EXTRA_CA_CERTS:-/etc/ssl/certs/ca-certificates.crt}" \
    PUPPETEER_SKIP_DOWNLOAD=1 quietly npm ci --no-audit --no-fund)
}
