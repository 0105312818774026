#!/usr/bin/env bash
# Start-up time of Mnemora.exe against a bare Win32 dialog program, side by
# side in one Wine session: bench/startup_time.sh [STARTS] (default 10).
# Each start gets a fresh copy's folder with an empty INI, so no earlier
# setting changes what the window does at start. Prints every start, the
# medians and best times of each program and the ratio of the medians
# (time until the main window is visible, and until it also answers a
# message). A third program, bare_template_win.exe, shows only the main
# window's own template (its controls, font and banner, common controls 6)
# and does nothing else: it is the floor that the window's design sets, and
# the ratio splits into that floor's share and the program's own set-up.
# Nothing is asserted; the figures are for reading.
# MNEMORA_BUILD names the Windows build tree (default: build/win64).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
. "$top/scripts/wine-common.sh"

starts=${1:-10}
build=${MNEMORA_BUILD:-$top/build/win64}
build=$(cd "$build" && pwd)
for f in Mnemora.exe bare_dialog_win.exe bare_template_win.exe startup_bench_win.exe; do
  [ -f "$build/bin/$f" ] || { echo "no $build/bin/$f (build win64 first)" >&2; exit 2; }
done
work="$build/bench-work/startup"
rm -rf "$work"; mkdir -p "$work"
cp "$build/bin/Mnemora.exe" "$build/bin/bare_dialog_win.exe" "$build/bin/bare_template_win.exe" "$work/"
: >"$work/Mnemora.ini"

MNEMORA_XVFB=1 mn_session_begin "$build"
# Unix paths map to drive Z: inside Wine.
winpath() { echo "Z:${1//\//\\}"; }
echo "start-up of Mnemora.exe (program) against bare_dialog_win.exe (yardstick) and bare_template_win.exe (floor), $starts starts each, $(nproc) cores"
mn_run_wait mn_oom_exec "$MN_WINE" "$build/bin/startup_bench_win.exe" \
  "$(winpath "$work/Mnemora.exe")" "$(winpath "$work/bare_dialog_win.exe")" "$starts" \
  "$(winpath "$work/bare_template_win.exe")"
exit $MN_RC
