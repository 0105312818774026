#!/usr/bin/env bash
# Idle cost of Mnemora.exe under Wine: bench/idle_cost.sh [MINUTES]
# (default 10; fractions such as 0.5 work). Runs the program in the build
# tree's private prefix and private X server, by default twice: first with
# its window shown, then started hidden in the notification area ("-bg"); a
# third run, "minimized", starts it minimized (through start /min). A fourth,
# "query", runs bare_perfquery_win.exe instead: nothing but the performance
# query that the shown window makes twice a second, so its share is that
# query's own cost on this system. For each run
# it waits for start-up to settle, then prints the CPU time the program's
# process used per minute (and as a share of one core), the same for Wine's
# server process (window messages and timers pass through it), and the
# program's private memory (resident private pages and committed data) at
# the start and at the end. Wine's server also serves the virtual desktop, so
# the same span is first measured with no program running, and each run
# prints the server's share attributable to the program (its CPU minus that
# baseline). Nothing is asserted; the figures are for reading.
# MNEMORA_BUILD names the Windows build tree (default: build/win64).
# MNEMORA_IDLE_RUNS picks the runs ("visible hidden" by default; "minimized"
# and "query" are the others) and
# MNEMORA_IDLE_BASELINE=0 skips the baseline, for long memory-only runs.
# MNEMORA_IDLE_INI is written into each run's Mnemora.ini (empty by default),
# e.g. MNEMORA_IDLE_INI=$'[Triggers]\nTrayFigure=1\nThreshold=95\n' for the
# tray figure with a usage threshold set.
# MNEMORA_IDLE_XRESOURCES=1 gives the private X server a resource database
# (one neutral entry), as a desktop session has: without one, Xlib reads the
# resource files again at every font selection of Wine's X11 driver, which
# is a cost of the bare test server rather than of the program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
. "$top/scripts/wine-common.sh"

minutes=${1:-10}
build=${MNEMORA_BUILD:-$top/build/win64}
build=$(cd "$build" && pwd)
exe="$build/bin/Mnemora.exe"
settle=${MNEMORA_IDLE_SETTLE:-15}
[ -f "$exe" ] || { echo "no $exe (build win64 first)" >&2; exit 2; }
seconds=$(awk -v m="$minutes" 'BEGIN { s = int(m * 60 + 0.5); if (s < 1) s = 1; print s }')
hz=$(getconf CLK_TCK)

MNEMORA_XVFB=1 mn_session_begin "$build"
if [ "${MNEMORA_IDLE_XRESOURCES:-0}" = 1 ]; then
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "mnemora.bench:	on
"
fi

# Linux process of a Windows program of this prefix, by its image name: Wine
# names the program's own process after its image (the kernel keeps 15
# characters), which the launcher that started it is not.
find_pid() { # $1 = image name
  local envf pid want
  want=$(printf '%s' "${1:0:15}" | tr '[:upper:]' '[:lower:]')
  for envf in /proc/[0-9]*/environ; do
    pid=${envf#/proc/}; pid=${pid%/environ}
    grep -qzxF "WINEPREFIX=$WINEPREFIX" "$envf" 2>/dev/null || continue
    if [ "$(tr '[:upper:]' '[:lower:]' <"/proc/$pid/comm" 2>/dev/null)" = "$want" ]; then
      echo "$pid"; return 0
    fi
  done
  return 1
}

server_pid() {
  local envf pid
  for envf in /proc/[0-9]*/environ; do
    pid=${envf#/proc/}; pid=${pid%/environ}
    case "$(cat "/proc/$pid/comm" 2>/dev/null)" in wineserver*) ;; *) continue ;; esac
    grep -qzxF "WINEPREFIX=$WINEPREFIX" "$envf" 2>/dev/null && { echo "$pid"; return 0; }
  done
  return 1
}

# utime + stime in clock ticks (fields 14 and 15, after the command name).
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
private_kb() { awk '/^Private_(Clean|Dirty):/ { s += $2 } END { print s + 0 }' "/proc/$1/smaps_rollup"; }
data_kb() { awk '/^VmData:/ { print $2 }' "/proc/$1/status"; }

measure() { # $1 = label, $2... = program arguments; $launch = what starts it, $prog the program
  local label=$1; shift
  local work="$build/bench-work/idle-$label" image
  image=$(basename "$prog")
  rm -rf "$work"; mkdir -p "$work"
  cp "$prog" "$work/$image"
  printf '%s' "${MNEMORA_IDLE_INI:-}" >"$work/Mnemora.ini"
  mn_oom_exec "$MN_WINE" "${launch[@]}" "$work/$image" "$@" >/dev/null 2>&1 &
  local launcher=$! pid="" spid="" _
  for _ in $(seq 1 300); do
    pid=$(find_pid "$image") && break
    sleep 0.1
  done
  [ -n "$pid" ] || { echo "$label: the program did not start" >&2; return 1; }
  sleep "$settle"
  spid=$(server_pid || true)

  local c0 s0 p0 d0 c1 s1 p1 d1
  c0=$(cpu_ticks "$pid"); p0=$(private_kb "$pid"); d0=$(data_kb "$pid")
  s0=$([ -n "$spid" ] && cpu_ticks "$spid" || echo 0)
  sleep "$seconds"
  if [ ! -d "/proc/$pid" ]; then echo "$label: the program ended during the run" >&2; return 1; fi
  c1=$(cpu_ticks "$pid"); p1=$(private_kb "$pid"); d1=$(data_kb "$pid")
  s1=$([ -n "$spid" ] && cpu_ticks "$spid" || echo 0)

  awk -v l="$label" -v img="$image" -v s="$seconds" -v hz="$hz" -v c="$((c1 - c0))" -v sv="$((s1 - s0))" -v b="$base_ticks" \
      -v p0="$p0" -v p1="$p1" -v d0="$d0" -v d1="$d1" 'BEGIN {
    cpu = c / hz; srv = sv / hz; min = s / 60; own = (sv - b) / hz
    printf "%-9s %5.1f min  %s CPU %.3f s/min (%.3f %% of one core)  wineserver CPU %.3f s/min (%.3f %%, attributable %.3f %%)\n",
           l, min, img, cpu / min, 100 * cpu / s, srv / min, 100 * srv / s, 100 * own / s
    printf "%-9s private resident %d KB -> %d KB (%+d KB)  committed data %d KB -> %d KB (%+d KB)\n",
           l, p0, p1, p1 - p0, d0, d1, d1 - d0
  }'
  kill "$pid" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  sleep 1
}

echo "idle cost of $exe, $minutes minute(s) per run, after ${settle} s of start-up"
# Wine's server with only the virtual desktop running.
sleep 2
base_ticks=0
if [ "${MNEMORA_IDLE_BASELINE:-1}" = 0 ]; then
  echo "baseline skipped: the attributable server share below is the server's whole share"
elif bspid=$(server_pid); then
  b0=$(cpu_ticks "$bspid"); sleep "$seconds"; b1=$(cpu_ticks "$bspid"); base_ticks=$((b1 - b0))
fi
[ "${MNEMORA_IDLE_BASELINE:-1}" = 0 ] || awk -v s="$seconds" -v hz="$hz" -v b="$base_ticks" 'BEGIN {
  printf "baseline  %5.1f min  wineserver CPU %.3f s/min (%.3f %%) with no program running\n", s / 60, b / hz / (s / 60), 100 * b / hz / s }'
for run in ${MNEMORA_IDLE_RUNS:-visible hidden}; do
  case $run in
    visible) launch=(); prog=$exe; measure visible ;;
    hidden) launch=(); prog=$exe; measure hidden -bg ;;
    minimized) launch=(start /min /unix); prog=$exe; measure minimized ;;
    query) launch=(); prog="$build/bin/bare_perfquery_win.exe"; measure query ;;
    *) echo "unknown run: $run" >&2; exit 2 ;;
  esac
done
