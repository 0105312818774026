#!/usr/bin/env bash
# End-to-end runner: e2e-run.sh DRIVER.exe [ARGS...]. Starts a private Xvfb
# (always, so tests never draw on the user's screen) and Wine's virtual
# desktop in the build tree's prefix, runs the driver through wine-run.sh,
# converts the BMP screenshots it saved into PNG under
# $MNEMORA_BUILD/e2e-shots/ and ends everything it started, also on failure.
# MNEMORA_KEEP_SHOTS=1 keeps earlier screenshots.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-common.sh"
build=${MNEMORA_BUILD:-$(cd "$(dirname "$1")/.." && pwd)}
export MNEMORA_BUILD=$build

MNEMORA_XVFB=1 mn_session_begin "$build"
# Under the prefix lock, so a parallel run cannot lose its files.
shots="$build/e2e-shots"
mkdir -p "$shots"
if [ "${MNEMORA_KEEP_SHOTS:-0}" != 1 ]; then
  rm -f "$shots"/*.bmp "$shots"/*.png
fi
rm -rf "$build/e2e-work"
# The program's traces in the shared prefix: its Run value, its INI in the
# application-data folder (where a copy without an INI beside it keeps its
# settings), shortcuts. Removed before the run (an earlier one may have been
# interrupted) and after it.
remove_traces() {
  "$MN_WINE" reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Mnemora /f \
    >/dev/null 2>&1 9>&- || true
  local user
  for user in "$WINEPREFIX"/drive_c/users/*/; do
    rm -f "$user"AppData/Roaming/Mnemora/Mnemora.ini "$user"Desktop/Mnemora.lnk
    rmdir "$user"AppData/Roaming/Mnemora 2>/dev/null || true
  done
}
remove_traces

# A German locale of our own (no system locale needed), for the test of a
# first start on a German system. Wine takes the user locale from the Unix
# locale of the process, so that test starts the exe through env(1) and wine.
locales="$build/e2e-locale"
if [ ! -d "$locales/de_DE.UTF-8" ] && command -v localedef >/dev/null; then
  mkdir -p "$locales"
  localedef -i de_DE -f UTF-8 "$locales/de_DE.UTF-8" >/dev/null 2>&1 || rm -rf "$locales/de_DE.UTF-8"
fi
if [ -d "$locales/de_DE.UTF-8" ] && command -v env >/dev/null; then
  export MNEMORA_E2E_LOCPATH=$locales MNEMORA_E2E_WINE=$MN_WINE MNEMORA_E2E_ENV=$(command -v env)
fi
# The one-shot tests start the exe from the Unix shell without any display.
if command -v env >/dev/null && command -v sh >/dev/null; then
  export MNEMORA_E2E_WINE=$MN_WINE MNEMORA_E2E_ENV=$(command -v env) MNEMORA_E2E_SH=$(command -v sh)
fi

mn_run_wait "$here/wine-run.sh" "$@"
rc=$MN_RC
remove_traces

# Lists the pictures of this run (the driver writes each as a fresh BMP).
convert_shots() {
  local bmp
  for bmp in "$shots"/*.bmp; do
    [ -e "$bmp" ] || continue
    if command -v convert >/dev/null && convert "$bmp" "${bmp%.bmp}.png" 2>/dev/null; then
      rm -f "$bmp"
      echo "screenshot: ${bmp%.bmp}.png"
    else
      echo "screenshot: $bmp"
    fi
  done
}
convert_shots
exit $rc
