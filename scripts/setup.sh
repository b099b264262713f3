#!/usr/bin/env bash
# Installs every Debian package the project needs, then builds it.
# Idempotent: packages already present are not fetched again.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libgtest-dev googletest
  libpugixml-dev libcli11-dev libfmt-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-tools-dev qt6-l10n-tools
  qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n
  fonts-noto-cjk xvfb xauth
  clang-14 libclang-rt-14-dev llvm-14
  dpkg-dev help2man lintian desktop-file-utils man-db
  locales
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Locales whose decimal mark is not ".", for the tests that check number
# texts do not follow the process locale (ps_AF's mark is two bytes long).
for loc in de_DE ps_AF; do
  if ! locale -a 2>/dev/null | grep -qix "$loc\.utf-\?8"; then
    if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
    $SUDO localedef -i "$loc" -f UTF-8 "$loc.UTF-8"
  fi
done
# Traditional Chinese in UTF-8 and in Big5, for the tests that check a
# database message quoting the system's own error text stays readable.
for charset in UTF-8 BIG5; do
  if ! locale -a 2>/dev/null | grep -qix "zh_TW\.$(tr -d - <<<"$charset")"; then
    if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
    $SUDO localedef -i zh_TW -f "$charset" "zh_TW.$charset"
  fi
done

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
