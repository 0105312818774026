#!/usr/bin/env bash
# Sets up, builds and starts Mnemora.exe under Wine in the build tree's
# private prefix: run.sh [PROGRAM ARGUMENTS...]
# With a $DISPLAY the program runs there (in Wine's desktop window) until you
# end it. Without one it runs on a private Xvfb: the end-to-end driver waits
# for the main window, saves a screenshot into the build tree, prints its
# path and ends the program and the X server.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_ROOT=${BUILD_ROOT:-$top/build}
bash "$top/scripts/setup.sh" </dev/null
bash "$top/scripts/build.sh" host win64
b="$BUILD_ROOT/win64"

if [ -n "${DISPLAY:-}" ]; then
  . "$top/scripts/wine-common.sh"
  mn_session_begin "$b"
  echo "Mnemora runs on $DISPLAY; end it from its menu (Exit) or close this terminal."
  mn_run_wait mn_oom_exec "$MN_WINE" "$b/bin/Mnemora.exe" "$@"
  echo "Mnemora ended with exit code $MN_RC"
  exit $MN_RC
fi

MNEMORA_BUILD=$b MNEMORA_EXE="$b/bin/Mnemora.exe" MNEMORA_RUN_ARGS="$*" MNEMORA_KEEP_SHOTS=1 \
  "$top/scripts/e2e-run.sh" "$b/bin/e2e_tests.exe" --gtest_also_run_disabled_tests \
  --gtest_filter=RunSnapshot.DISABLED_MainWindow --gtest_brief=1
shot="$b/e2e-shots/run_main_window.png"
[ -f "$shot" ] || shot="$b/e2e-shots/run_main_window.bmp"
echo "Screenshot of the main window: $shot"
