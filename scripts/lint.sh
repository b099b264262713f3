#!/bin/sh
# clang-format and clang-tidy on the C++ files changed against a base
# (default origin/main, or HEAD~20 where there is none), or on every file.
#
#   scripts/lint.sh [--all | BASE]
#
# clang-tidy reads the compile commands of a build folder (AVGCOST_LINT_BUILD,
# default build/; scripts/setup.sh makes it). Exits 1 on any finding.
set -eu
cd "$(dirname "$0")/.."

build=${AVGCOST_LINT_BUILD:-build}
if [ "${1:-}" = "--all" ]; then
  files=$(git ls-files -- '*.cpp' '*.h')
else
  base=${1:-}
  if [ -z "$base" ]; then
    if git rev-parse -q --verify origin/main >/dev/null; then base=origin/main; else base=HEAD~20; fi
  fi
  # Changed since the base, committed or not; new files not yet added too.
  files=$( (git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h'
            git ls-files --others --exclude-standard -- '*.cpp' '*.h') | sort -u)
fi
# Files made from templates at build time are not linted.
files=$(printf '%s\n' $files | grep -v '^tests/fuzz/corpus/' || true)
if [ -z "$files" ]; then
  echo "lint: no C++ files to check"
  exit 0
fi

status=0
echo "lint: clang-format on $(printf '%s\n' $files | wc -l) files"
clang-format --dry-run --Werror $files || status=1

if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: no $build/compile_commands.json; build first (scripts/setup.sh) or set AVGCOST_LINT_BUILD" >&2
  exit 1
fi
# Headers are checked through the sources that include them.
sources=$(printf '%s\n' $files | grep '\.cpp$' | while read -r f; do
  grep -q "\"file\": \"[^\"]*/$f\"" "$build/compile_commands.json" && echo "$f"; done || true)
if [ -n "$sources" ]; then
  echo "lint: clang-tidy on $(printf '%s\n' $sources | wc -l) sources"
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  clang-tidy -p "$build" --quiet --warnings-as-errors='*' $sources >"$log" 2>&1 || status=1
  # Its count of warnings in system headers, which it does not show, is noise.
  grep -v ' warnings\{0,1\} generated\.$' "$log" || true
fi
exit $status
