#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's private prefix, never
# the user's own: wine-run.sh PROGRAM.exe [ARGS...]; the exit code is the
# program's. MNEMORA_BUILD names the build tree (default: the program's
# folder's parent). Without $DISPLAY a private Xvfb is started. Everything
# started is ended afterwards. Inside a session that e2e-run.sh or run.sh
# already set up, it only runs the program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-common.sh"
build=${MNEMORA_BUILD:-$(cd "$(dirname "$1")/.." && pwd)}

if [ "${MNEMORA_WINE_SESSION:-}" = "$build/wineprefix" ]; then
  mn_wine_env "$build"
  mn_oom_exec "$MN_WINE" "$@"
  exit $?
fi

mn_session_begin "$build"
mn_run_wait mn_oom_exec "$MN_WINE" "$@"
exit $MN_RC
