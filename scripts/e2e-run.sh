#!/usr/bin/env bash
# End-to-end runner: e2e-run.sh DRIVER.exe [ARGS...]. Starts a private Xvfb
# (always, so tests never draw on the user's screen), Wine's virtual desktop
# in the build tree's prefix, runs the driver through wine-run.sh, converts
# the BMP screenshots it saved into PNG under $MNEMORA_BUILD/e2e-shots/ and
# ends everything it started, also on failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-common.sh"
build=${MNEMORA_BUILD:-$(cd "$(dirname "$1")/.." && pwd)}
export MNEMORA_BUILD=$build
shots="$build/e2e-shots"
mkdir -p "$shots"
rm -f "$shots"/*.bmp "$shots"/*.png
rm -rf "$build/e2e-work"

MNEMORA_XVFB=1 mn_session_begin "$build"
rc=0
"$here/wine-run.sh" "$@" || rc=$?

convert_shots() {
  local bmp
  command -v convert >/dev/null || return 0
  for bmp in "$shots"/*.bmp; do
    [ -e "$bmp" ] || continue
    if convert "$bmp" "${bmp%.bmp}.png" 2>/dev/null; then
      rm -f "$bmp"
    fi
  done
  ls "$shots"/*.png 2>/dev/null | sed 's/^/screenshot: /' || true
}
convert_shots
exit $rc
