#!/usr/bin/env bash
# The whole test suite: set up and build, start the loopback Firebird
# server the server tests use, then run every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/test-server.sh
cd build
ctest --output-on-failure --timeout 300 -j "$(nproc)"

# Once more under AddressSanitizer and UndefinedBehaviorSanitizer, then a
# short run of each libFuzzer target.
../scripts/test-sanitized.sh
