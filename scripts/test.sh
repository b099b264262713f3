#!/usr/bin/env bash
# The whole test suite: set up and build, start the private loopback
# Firebird server the server tests use, then run every test through CTest.
# The server stops when the script ends, however it ends.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
trap "'$PWD/scripts/test-server.sh' stop" EXIT
scripts/test-server.sh start
cd build
ctest --output-on-failure --timeout 300 -j "$(nproc)"

# The Debian package: built, installed, run, checked and purged.
../scripts/test-package.sh

# Once more under AddressSanitizer and UndefinedBehaviorSanitizer, then a
# short run of each libFuzzer target.
../scripts/test-sanitized.sh
