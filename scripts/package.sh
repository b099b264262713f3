#!/usr/bin/env bash
# Builds the Debian package of avgcost-reset (the window, avgcost-batch and
# avgcost-demo) into build-pkg/package/ and prints its path.
# Needs the packages scripts/setup.sh installs (help2man, dpkg-dev).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${PKG_BUILD_DIR:-build-pkg}

for tool in help2man dpkg-shlibdeps dpkg-buildflags; do
  command -v "$tool" >/dev/null || { echo "package.sh: $tool is missing; run scripts/setup.sh" >&2; exit 1; }
done

# The compiler and linker flags of a Debian build, hardening included.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
# One date for the changelog and manual pages: the last commit's, so a
# package rebuilt from the same commit is the same.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH

# The programs find /etc/avgcost-reset through the install prefix they were
# built with, so it must be the package's. Installing (and so cpack) builds
# only what the package holds, not the tests.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DAVGCOST_BUILD_WINDOW=ON -DAVGCOST_SANITIZE=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target avgcost-batch avgcost-demo avgcost-reset avgcost-package-files

rm -f "$BUILD_DIR"/package/*.deb
(cd "$BUILD_DIR" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
ls "$PWD/$BUILD_DIR"/package/avgcost-reset_*.deb
