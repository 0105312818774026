#!/usr/bin/env bash
# Remakes the README's pictures in docs/ from the end-to-end tests: builds
# (incrementally; MNEMORA_NO_BUILD=1 skips it), runs the tests that take these
# shots on a private Xvfb, then writes each chosen shot as a small PNG
# (metadata stripped, colours reduced to a palette) into docs/.
# BUILD_ROOT as for build.sh (default build/).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${BUILD_ROOT:-$top/build}
b="$root/win64"
docs="$top/docs"
max_bytes=61440

command -v convert >/dev/null || { echo "screenshots.sh: ImageMagick's convert is needed" >&2; exit 1; }
if [ "${MNEMORA_NO_BUILD:-0}" != 1 ]; then
  BUILD_ROOT=$root bash "$top/scripts/build.sh" host win64
fi

# docs/ name <- e2e shot (the first that exists), and the test that takes it.
pictures=(
  "main-window-bright.png scheme_2"
  "main-window-dark.png scheme_1"
  "memory-info.png meminfo_modules_page"
  "tray-menu.png clean_tray_areas_english clean_tray_english"
  "clean-report.png clean_report_rows_english clean_report_english"
  "installer.png installer_dialog_en"
)
tests='ByTheme/Schemes.PaintTheEmptyDialogArea/theme1'
tests+=':ByTheme/Schemes.PaintTheEmptyDialogArea/theme2'
tests+=':MemInfoE2E.InfoPageListsTheModulesAndIsRebuiltOnEverySwitch'
tests+=':Languages/CleanE2E.TheCommandFromTheMenuWritesARowPerChosenArea/English'
tests+=':InstallerE2E.InstallsIntoAFolderWithASpaceAndWinesUninstallerRemovesItAll'

rc=0
MNEMORA_BUILD=$b MNEMORA_EXE="$b/bin/Mnemora.exe" \
  "$top/scripts/e2e-run.sh" "$b/bin/e2e_tests.exe" --gtest_filter="$tests" --gtest_brief=1 || rc=$?
[ $rc -eq 0 ] || echo "screenshots.sh: the end-to-end run ended with $rc; copying the pictures it took" >&2

# The smallest palette that keeps the picture under the limit.
shrink() { # $1 = shot, $2 = target
  local colours
  for colours in 256 128 64 32; do
    convert "$1" -strip +dither -colors "$colours" "PNG8:$2"
    [ "$(stat -c %s "$2")" -le $max_bytes ] && return 0
  done
  echo "screenshots.sh: $2 is still over $max_bytes bytes" >&2
}

mkdir -p "$docs"
missing=0
for entry in "${pictures[@]}"; do
  read -r target sources <<<"$entry"
  found=
  for s in $sources; do
    for ext in png bmp; do
      [ -z "$found" ] && [ -f "$b/e2e-shots/$s.$ext" ] && found="$b/e2e-shots/$s.$ext"
    done
  done
  if [ -z "$found" ]; then
    echo "screenshots.sh: no shot for $target ($sources)" >&2
    missing=1
    continue
  fi
  shrink "$found" "$docs/$target"
  printf '%-24s %6d bytes  %s  (from %s)\n' "$target" "$(stat -c %s "$docs/$target")" \
    "$(identify -format '%wx%h' "$docs/$target")" "$(basename "$found")"
done
[ $missing -eq 0 ] || exit 1
exit $rc
