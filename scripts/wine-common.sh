# shellcheck shell=bash
# Shared by wine-run.sh, e2e-run.sh and run.sh (sourced, not run).
# One Wine session = the private prefix of one build tree, held under an
# exclusive lock, a display (the user's or a private Xvfb), Wine's virtual
# desktop "Mnemora" with its taskbar and notification area, and a cleanup
# that ends everything the session started.

mn_wine_bin() { command -v wine || echo /usr/lib/wine/wine64; }

# $1 = build tree. Exports the prefix and the quiet Wine settings.
mn_wine_env() {
  MN_BUILD=$1
  mkdir -p "$MN_BUILD"
  export WINEPREFIX="$MN_BUILD/wineprefix"
  export WINEDEBUG=-all
  # No Mono/Gecko installers, no desktop menu entries on the host.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  MN_WINE=$(mn_wine_bin)
  MN_XVFB_PID=""
  MN_DESKTOP_PID=""
}

# Every run on one prefix holds this lock for its whole life, so one run's
# wineserver -k can never end another run's programs. Waits up to 20 min.
mn_lock_prefix() {
  exec 9>"$MN_BUILD/.wineprefix.lock"
  if ! flock -w 1200 9; then
    echo "wine: could not lock $WINEPREFIX (another run holds it)" >&2
    return 1
  fi
}

# Creates the prefix once and makes Wine's virtual desktop its default, so
# that every program of the prefix (and every child it starts) shares one
# desktop with a taskbar and a notification area.
mn_prefix_init() {
  if [ ! -f "$WINEPREFIX/.mnemora-ready-2" ]; then
    echo "wine: creating prefix $WINEPREFIX" >&2
    DISPLAY="" "$MN_WINE" wineboot -i >/dev/null 2>&1 9>&- || true
    "$MN_WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Mnemora /f >/dev/null 2>&1 9>&- || true
    "$MN_WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Mnemora /d 1280x960 /f \
      >/dev/null 2>&1 9>&- || true
    # A named virtual desktop has no taskbar unless asked for.
    "$MN_WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops\Mnemora' /v EnableShell /t REG_DWORD \
      /d 1 /f >/dev/null 2>&1 9>&- || true
    wineserver -w 2>/dev/null || true
    touch "$WINEPREFIX/.mnemora-ready-2"
  fi
  # CJK glyphs for the dialog fonts; also brings older prefixes up to date.
  WINE=$MN_WINE bash "$(dirname "${BASH_SOURCE[0]}")/wine-fonts.sh" 9>&- || true
}

# Private X server on a free display number; exports DISPLAY.
mn_start_xvfb() {
  local fdfile="$MN_BUILD/.xvfb-display.$$" _
  rm -f "$fdfile"
  Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp 7>"$fdfile" 9>&- >/dev/null 2>&1 &
  MN_XVFB_PID=$!
  for _ in $(seq 1 200); do
    if grep -q '^[0-9]' "$fdfile" 2>/dev/null; then
      DISPLAY=":$(head -n1 "$fdfile" | tr -dc 0-9)"
      export DISPLAY
      rm -f "$fdfile"
      return 0
    fi
    kill -0 "$MN_XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$fdfile"
  echo "wine: Xvfb did not start" >&2
  return 1
}

# Best-effort: the OOM killer should pick Wine's processes first, never the
# X server or the shell. New processes inherit the value from their parent;
# this also catches a wineserver that was already there.
mn_oom_adjust() {
  local envf pid
  for envf in /proc/[0-9]*/environ; do
    pid=${envf#/proc/}; pid=${pid%/environ}
    # Never this shell or the X server: losing them loses the whole run.
    [ "$pid" = "$$" ] || [ "$pid" = "${MN_XVFB_PID:-}" ] && continue
    if grep -qzxF "WINEPREFIX=$WINEPREFIX" "$envf" 2>/dev/null; then
      echo 1000 >"/proc/$pid/oom_score_adj" 2>/dev/null || true
    fi
  done
}

# Runs "$@" with oom_score_adj 1000 (the child only, not this shell).
mn_oom_exec() {
  # The lock descriptor stays with the session shell, not with Wine.
  ( echo 1000 >/proc/self/oom_score_adj 2>/dev/null || true; exec "$@" 9>&- )
}

# Runs "$@" and waits for it; sets MN_RC to its exit code. In the background
# and waited for, because bash runs a trap only after a foreground command
# has ended: a TERM (ctest's time-out, say) must reach the cleanup at once.
# shellcheck disable=SC2034  # MN_RC is read by the sourcing script
mn_run_wait() {
  local pid
  "$@" &
  pid=$!
  MN_RC=0
  wait "$pid" || MN_RC=$?
}

# Opens the virtual desktop first, so its taskbar and notification area
# exist before the program under test looks for them.
mn_start_desktop() {
  local _
  mn_oom_exec "$MN_WINE" explorer /desktop=Mnemora,1280x960 >/dev/null 2>&1 &
  MN_DESKTOP_PID=$!
  for _ in $(seq 1 300); do
    # Captured, not piped into grep -q (pipefail would see xwininfo's SIGPIPE).
    if [[ $(xwininfo -root -tree 2>/dev/null) == *'"Mnemora'* ]]; then
      mn_oom_adjust
      return 0
    fi
    sleep 0.1
  done
  echo "wine: virtual desktop did not appear (going on)" >&2
  mn_oom_adjust
}

# Ends what this session started; safe to call more than once.
mn_cleanup() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  if [ -n "$MN_DESKTOP_PID" ]; then
    kill "$MN_DESKTOP_PID" 2>/dev/null || true
    wait "$MN_DESKTOP_PID" 2>/dev/null || true
    MN_DESKTOP_PID=""
  fi
  if [ -n "$MN_XVFB_PID" ]; then
    kill "$MN_XVFB_PID" 2>/dev/null || true
    wait "$MN_XVFB_PID" 2>/dev/null || true
    MN_XVFB_PID=""
  fi
}

# Full session: lock, prefix, display (private Xvfb unless $DISPLAY is set or
# MNEMORA_XVFB=1 forces one), desktop. Installs the cleanup trap.
mn_session_begin() {
  mn_wine_env "$1"
  mn_lock_prefix
  trap mn_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  mn_prefix_init
  if [ -z "${DISPLAY:-}" ] || [ "${MNEMORA_XVFB:-0}" = 1 ]; then
    mn_start_xvfb
  fi
  mn_start_desktop
  # Nested runners see that the session is already set up.
  export MNEMORA_WINE_SESSION="$WINEPREFIX"
}
