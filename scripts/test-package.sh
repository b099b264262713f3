#!/usr/bin/env bash
# Builds the Debian package and checks it as a user would: lintian, install
# with apt, the installed programs on a demo database through the installed
# paths and each way of choosing the suite folder, the desktop entry, the
# manual pages, then purge and check that nothing is left.
# It installs and purges the package avgcost-reset on this machine: run it
# as root (or with sudo) on a test machine, as CI does.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
export LC_ALL=C.UTF-8

fail() {
  echo "test-package: FAIL: $*" >&2
  exit 1
}
step() { echo "test-package: $*"; }

VERSION=$(sed -n 's/^project(avgcost_reset VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
ARCH=$(dpkg --print-architecture)
[ -n "$VERSION" ] || fail "no project version in CMakeLists.txt"

work=$(mktemp -d)
purge() {
  if dpkg-query -W -f='${Status}' avgcost-reset 2>/dev/null | grep -q "installed\|config-files"; then
    $SUDO apt-get purge -y -qq avgcost-reset >/dev/null
  fi
}
cleanup() {
  purge || true
  rm -rf "$work"
}
trap cleanup EXIT

scripts/package.sh >"$work/package.log" 2>&1 || { cat "$work/package.log"; fail "scripts/package.sh"; }
DEB=$(tail -n 1 "$work/package.log")
[ "$(basename "$DEB")" = "avgcost-reset_${VERSION}_${ARCH}.deb" ] || fail "unexpected package name $DEB"
step "built $DEB"
dpkg-deb -x "$DEB" "$work/unpacked"

# --- The package's control data -----------------------------------------
field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Version)" = "$VERSION" ] || fail "Version $(field Version), not $VERSION"
[ "$(field Architecture)" = "$ARCH" ] || fail "Architecture $(field Architecture), not $ARCH"
depends=$(field Depends)
for dep in libfbclient2 firebird3.0-server-core fonts-noto-cjk libqt6widgets6 libqt6gui6 libqt6core6; do
  grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
[ "$(field Recommends)" = "qt6-translations-l10n" ] || fail "Recommends $(field Recommends), not qt6-translations-l10n"
dpkg-deb -c "$DEB" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort >"$work/contents"
for f in /usr/bin/avgcost-batch /usr/bin/avgcost-demo /usr/bin/avgcost-reset \
  /usr/share/man/man1/avgcost-batch.1.gz /usr/share/man/man1/avgcost-reset.1.gz \
  /usr/share/applications/avgcost-reset.desktop /usr/share/icons/hicolor/scalable/apps/avgcost-reset.svg \
  /etc/avgcost-reset/connections.ini /etc/avgcost-reset/Zintova.dat \
  /usr/share/doc/avgcost-reset/copyright /usr/share/doc/avgcost-reset/changelog.gz \
  /usr/share/doc/avgcost-reset/README.md /usr/share/doc/avgcost-reset/docs/operator-guide.md \
  /usr/share/doc/avgcost-reset/docs/administrator-guide.md /usr/share/doc/avgcost-reset/docs/developer-guide.md \
  /usr/share/doc/avgcost-reset/examples/avgcost-batch@.service \
  /usr/share/doc/avgcost-reset/examples/avgcost-batch@.timer; do
  grep -qxF "$f" "$work/contents" || fail "the package lacks $f"
done
# Nothing Debian ships is bundled: no shared libraries, no fonts.
if grep -E '\.so(\.|$)|\.(ttf|otf|ttc)$' "$work/contents"; then fail "the package bundles libraries or fonts"; fi

# --- lintian: no errors; only the warnings the guide explains --------------
step "lintian"
lintian --tag-display-limit 0 --display-info "$DEB" >"$work/lintian" 2>&1 || true
cat "$work/lintian"
if grep -q '^E: ' "$work/lintian"; then fail "lintian reports errors"; fi
# None is left; a new one is fixed or explained in docs/developer-guide.md
# ("Lintian") and named here.
explained='^$'
if grep '^W: ' "$work/lintian" | grep -vE ": ($explained)( |$)"; then
  fail "lintian warnings that the developer's guide does not explain (above)"
fi

# --- Install as a user would --------------------------------------------
purge
step "apt-get install $DEB"
$SUDO apt-get install -y -qq --no-install-recommends "$DEB" >/dev/null
dpkg-query -W -f='${Status}' avgcost-reset | grep -q "ok installed" || fail "not installed"
[ "$(command -v avgcost-batch)" = /usr/bin/avgcost-batch ] || fail "avgcost-batch is not /usr/bin/avgcost-batch"
[ "$(cd / && avgcost-batch --version)" = "avgcost-batch $VERSION" ] || fail "avgcost-batch --version"

# Run everything from an unrelated folder, as a user of the installed
# programs would, with a home of its own so no real suite folder is used.
cd "$work"
mkdir home
run() { env -u AVGCOST_SUITE_DIR -u AVGCOST_DATABASE -u XDG_CONFIG_HOME HOME="$work/home" "$@"; }

step "avgcost-demo"
run avgcost-demo "$work/demo.fdb" --products 12 --days 30 >/dev/null
[ -s "$work/demo.fdb" ] || fail "avgcost-demo made no database"

suite_folder() {  # folder: connections.ini on the demo database and the shipped Zintova.dat
  mkdir -p "$1"
  printf '[Lumvex]\nDriverName=Interbase\nDatabase=%s\nUser_Name=sysdba\nSQLDialect=3\n' "$work/demo.fdb" >"$1/connections.ini"
  chmod 600 "$1/connections.ini"
  cp /etc/avgcost-reset/Zintova.dat "$1/"
}

# 1. AVGCOST_SUITE_DIR names the folder.
step "avgcost-batch with AVGCOST_SUITE_DIR"
suite_folder "$work/suite"
run env AVGCOST_SUITE_DIR="$work/suite" avgcost-batch >"$work/out" 2>&1 || { cat "$work/out"; fail "run in AVGCOST_SUITE_DIR"; }
mkdir "$work/empty"
if run env AVGCOST_SUITE_DIR="$work/empty" avgcost-batch --database "$work/demo.fdb" >"$work/out" 2>&1; then
  fail "a run without Zintova.dat in AVGCOST_SUITE_DIR succeeded"
fi
grep -q "$work/empty/Zintova.dat" "$work/out" || { cat "$work/out"; fail "the error does not name AVGCOST_SUITE_DIR's Zintova.dat"; }

# 2. With no such folder, the system folder: /etc/avgcost-reset's
#    Zintova.dat and named connection, the database given outright.
step "avgcost-batch with /etc/avgcost-reset"
run avgcost-batch --since 2026/11/01 --database "$work/demo.fdb" >"$work/out" 2>&1 || { cat "$work/out"; fail "run with the system folder"; }

# 3. The user's own folder, once it exists, wins over /etc.
step "avgcost-batch with ~/.config/avgcost-reset"
suite_folder "$work/home/.config/avgcost-reset"
run avgcost-batch --product P000001 >"$work/out" 2>&1 || { cat "$work/out"; fail "run in the user's folder"; }
sed -i 's|^Database=.*|Database=/nonexistent/elsewhere.fdb|' "$work/home/.config/avgcost-reset/connections.ini"
if run avgcost-batch >"$work/out" 2>&1; then fail "the user's folder was not used"; fi
run env XDG_CONFIG_HOME="$work/xdg" avgcost-batch --database "$work/demo.fdb" >"$work/out" 2>&1 ||
  { cat "$work/out"; fail "an XDG_CONFIG_HOME without the folder falls back to /etc"; }

# The window, drawn off screen: it opens on the demo database, saves a
# picture of itself, and on closing writes Bill.ini into its suite folder.
step "avgcost-reset (offscreen)"
timeout 120 env QT_QPA_PLATFORM=offscreen AVGCOST_SUITE_DIR="$work/suite" AVGCOST_SCREENSHOT="$work/window.png" \
  HOME="$work/home" avgcost-reset >"$work/out" 2>&1 || { cat "$work/out"; fail "avgcost-reset"; }
[ -s "$work/window.png" ] || fail "the window drew nothing"
[ -s "$work/suite/Bill.ini" ] || fail "the window saved no Bill.ini in its suite folder"

# --- Desktop entry, manual pages, examples --------------------------------
step "desktop entry and manual pages"
desktop-file-validate /usr/share/applications/avgcost-reset.desktop || fail "desktop-file-validate"
grep -qx 'Exec=avgcost-reset' /usr/share/applications/avgcost-reset.desktop || fail "desktop entry Exec"
for page in avgcost-batch avgcost-demo avgcost-reset; do
  # A machine whose dpkg leaves manual pages out (path-exclude) gets the
  # package's own copy read instead.
  what=$page
  if [ ! -e "/usr/share/man/man1/$page.1.gz" ]; then
    echo "test-package: dpkg left out /usr/share/man/man1/$page.1.gz; reading the package's copy" >&2
    what="-l $work/unpacked/usr/share/man/man1/$page.1.gz"
  fi
  # shellcheck disable=SC2086
  MANWIDTH=80 man --warnings $what >"$work/$page.txt" 2>"$work/man-warnings" || fail "man $page"
  if [ -s "$work/man-warnings" ]; then cat "$work/man-warnings"; fail "man --warnings $page"; fi
done
# The page follows --help: every option there is in the page.
options=$(avgcost-batch --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "no options in avgcost-batch --help"
for option in $options; do
  grep -qF -- "$option" "$work/avgcost-batch.txt" || fail "the manual page lacks $option"
done
for section in "EXIT STATUS" "FILES" "EXAMPLES" "ENVIRONMENT"; do
  grep -q "^$section" "$work/avgcost-batch.txt" || fail "the manual page lacks $section"
done
if command -v systemd-analyze >/dev/null; then
  # A template is verified as an instance: one store's connection.
  mkdir -p "$work/units"
  for unit in service timer; do
    cp "/usr/share/doc/avgcost-reset/examples/avgcost-batch@.$unit" "$work/units/avgcost-batch@store1.$unit"
  done
  systemd-analyze verify "$work/units/avgcost-batch@store1.timer" ||
    fail "systemd-analyze verify of the example timer"
fi

# --- Remove cleanly --------------------------------------------------------
step "apt-get purge"
cd "$ROOT"
# What the window leaves when an operator saves into the system folder.
printf '[FormAvgCostReSet]\n' | $SUDO tee /etc/avgcost-reset/Bill.ini >/dev/null
$SUDO apt-get purge -y -qq avgcost-reset >/dev/null
if dpkg-query -W -f='${Status}' avgcost-reset 2>/dev/null | grep -q "installed\|config-files"; then
  fail "still known to dpkg after purge"
fi
# Every path of the package's own (all of them name avgcost) is gone; the
# shared folders (/usr/bin, ...) stay.
while read -r path; do
  [ ! -e "$path" ] || fail "left after purge: $path"
done < <(grep avgcost "$work/contents")
[ ! -e /etc/avgcost-reset ] || fail "left after purge: /etc/avgcost-reset"
step "ok"
