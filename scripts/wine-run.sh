#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's private prefix, never
# the user's own. MNEMORA_BUILD names the build tree (default: the program's
# folder's parent).
set -euo pipefail
build=${MNEMORA_BUILD:-$(cd "$(dirname "$1")/.." && pwd)}
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine_bin=$(command -v wine || echo /usr/lib/wine/wine64)
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine_bin" wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
  fi
) 9>"$build/.wineprefix.lock"
exec "$wine_bin" "$@"
