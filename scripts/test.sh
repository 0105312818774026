#!/usr/bin/env bash
# The one command for a fresh Debian/Ubuntu machine: installs what is needed,
# builds everything (host tools and tests, Mnemora.exe for x64 and x86, the
# fuzzers), runs all tests, the fuzzers briefly and the benchmarks, prints a
# summary and exits non-zero when anything failed.
#   BUILD_ROOT   build folder (default: build/ in the repository)
#   JOBS         parallel jobs (default: all cores)
#   FUZZ_SECONDS time per fuzz target (default: 15)
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_ROOT=${BUILD_ROOT:-$top/build}
root=$BUILD_ROOT
jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-15}
start_all=$(date +%s)
mkdir -p "$root"

summary=()      # "status|step|seconds|note"
failed_steps=0
# Steps run in pipelines (subshells), so test counts go through a file.
counts="$root/logs/counts"
mkdir -p "$root/logs"
: >"$counts"
tally() { echo "$1 $2" >>"$counts"; }  # pass|fail|skip N

record() { # status step seconds [note]
  summary+=("$1|$2|$3|${4:-}")
  [ "$1" = FAIL ] && failed_steps=$((failed_steps + 1))
  return 0
}

# Runs one step, logging to $root/logs/<name>.log and echoing the output.
step() { # name command...
  local name=$1; shift
  local t0 rc log="$root/logs/$name.log"
  mkdir -p "$root/logs"
  echo
  echo "==== $name"
  t0=$(date +%s)
  "$@" </dev/null 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  local secs=$(( $(date +%s) - t0 ))
  if [ "$rc" -eq 0 ]; then record ok "$name" "$secs"; else record FAIL "$name" "$secs" "exit $rc, log $log"; fi
  return "$rc"
}

# Adds a ctest log's counts to the totals.
count_ctest() { # log
  local line total failed skipped
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n1)
  [ -n "$line" ] || return 0
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  failed=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
  skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .*\((Skipped|Disabled|Not Run)\)' "$1" || true)
  tally fail "$failed"
  tally skip "$skipped"
  tally pass $((total - failed - skipped))
}

run_ctest() { # name dir [ctest args...]
  local name=$1 dir=$2; shift 2
  step "$name" ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 1800 "$@"
  local rc=$?
  count_ctest "$root/logs/$name.log"
  return $rc
}

have_wine32() {
  [ -x /usr/lib/wine/wine ] && return 0
  [[ $(dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null) == *"ok installed"* ]]
}

# --- set-up ------------------------------------------------------------------
if ! step setup bash "$top/scripts/setup.sh"; then
  echo "setup failed; nothing else can run" >&2
  exit 1
fi
if [ ! -d "$top/../shared/testdata" ]; then
  echo "warning: $top/../shared/testdata is missing; tests that read reference data will fail" >&2
fi

# --- builds ------------------------------------------------------------------
b() { JOBS=$jobs bash "$top/scripts/build.sh" "$@"; }
step build-host b host;   host_ok=$?
win64_ok=1 win32_ok=1
if [ $host_ok -eq 0 ]; then
  step build-win64 b win64; win64_ok=$?
  step build-win32 b win32; win32_ok=$?
else
  record skip build-win64 0 "host build failed"
  record skip build-win32 0 "host build failed"
fi
step build-fuzz b fuzz;   fuzz_ok=$?

# --- tests -------------------------------------------------------------------
if [ $host_ok -eq 0 ]; then run_ctest ctest-host "$root/host"; fi
if [ $win64_ok -eq 0 ]; then run_ctest ctest-win64 "$root/win64"; fi
if [ $win32_ok -eq 0 ]; then
  if have_wine32; then
    run_ctest ctest-win32 "$root/win32"
  else
    echo "(no 32-bit Wine: the i686 exe is only checked, its Windows tests are not run)"
    run_ctest ctest-win32-checks "$root/win32" -R 'exe_imports_and_markers|pecheck_rejects_broken_exes'
  fi
fi

# --- release -----------------------------------------------------------------
# The release command as the README gives it, on its own: it builds its own
# host tools, both exes and the start check's driver from the committed tree,
# so a broken release command fails here. Nothing of the test build is lent
# to it.
if [ $host_ok -eq 0 ] && [ $win64_ok -eq 0 ]; then
  release_env=(JOBS="$jobs")
  have_wine32 || release_env+=(MNEMORA_RELEASE_X86_NO_START=1)
  # A clean tree is the commit the release builds, so the test build of it is
  # the second build to compare with (no third compile); otherwise the
  # release builds the x64 exe twice.
  repro=(--check-reproducible)
  if [ $win32_ok -eq 0 ] && [ -z "$(git -C "$top" status --porcelain 2>/dev/null || echo dirty)" ]; then
    repro=(--reference "$root/win64/bin/Mnemora.exe" "$root/win32/bin/Mnemora.exe")
  fi
  # Throw-away stand-ins for the release key and the code-signing
  # certificate, so both signing paths run too.
  cert=$root/release-cert
  rm -rf "$cert" && mkdir -p "$cert"
  head -c 24 /dev/urandom | base64 >"$cert/pass.txt"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Mnemora throw-away code signing" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$cert/key.pem" -out "$cert/cert.pem" >/dev/null 2>&1 &&
  openssl pkcs12 -export -in "$cert/cert.pem" -inkey "$cert/key.pem" -passout "file:$cert/pass.txt" \
    -out "$cert/code-signing.pfx" || echo "could not make the throw-away certificate" >&2
  if step release env "${release_env[@]}" bash "$top/scripts/release.sh" --out "$root/dist" "${repro[@]}" \
       --sign-key "$top/tests/keys/test-private.pem" \
       --sign-cert "$cert/code-signing.pfx" --sign-pass-file "$cert/pass.txt"
  then
    tally pass 1
    # The shipped folder on its own: manifests, signatures, imports. The
    # unsigned bytes against the test build are the release step's own check
    # (--reference); re-deriving them here from the unstripped test build did
    # not give the same bytes.
    refs=()
    if step release-files bash "$top/scripts/release-check.sh" "$root/dist" "$cert/cert.pem" \
         "$root/host/tools/pecheck" ${refs[@]+"${refs[@]}"}
    then tally pass 1; else tally fail 1; fi
  else tally fail 1; fi
  rm -f "$cert/key.pem" "$cert/pass.txt" "$cert/code-signing.pfx"
fi

# --- fuzzers -----------------------------------------------------------------
run_fuzzers() {
  local f name corpus rc bad=0 n=0 seeds
  for f in "$root"/fuzz/fuzz/*_fuzz; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    corpus="$root/fuzz/corpus/$name"
    mkdir -p "$corpus" "$root/fuzz/artifacts/$name"
    echo "-- $name (${fuzz_seconds}s)"
    # New finds go to the corpus; the seeds (written by the fuzz build) are read only.
    seeds=()
    [ -d "$root/fuzz/seeds/$name" ] && seeds=("$root/fuzz/seeds/$name")
    "$f" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$root/fuzz/artifacts/$name/" "$corpus" ${seeds[@]+"${seeds[@]}"} >"$root/logs/$name.log" 2>&1
    rc=$?
    n=$((n + 1))
    if [ $rc -eq 0 ]; then
      tally pass 1
      grep -E '^stat::number_of_executed_units|^Done' "$root/logs/$name.log" | sed 's/^/   /'
    else
      bad=$((bad + 1)); tally fail 1
      echo "   FAILED (exit $rc); last lines:"; tail -n 30 "$root/logs/$name.log" | sed 's/^/   /'
    fi
  done
  [ $n -gt 0 ] || echo "(no fuzz targets built)"
  return $((bad > 0))
}
if [ $fuzz_ok -eq 0 ]; then step fuzz run_fuzzers; fi

# --- benchmarks --------------------------------------------------------------
# A benchmark that reports a failure is shown but does not fail the run; a
# crash (killed by a signal) or a hang does.
run_benches() {
  local f rc bad=0 n=0 args
  for f in "$root"/host/bench/* "$root"/win64/bin/*bench*.exe; do
    [ -f "$f" ] && [ -x "$f" ] || continue
    n=$((n + 1))
    echo "-- $(basename "$f")"
    # Benchmarks that measure a file get the built exe.
    args=()
    case $(basename "$f") in
      langarc_bench) args=("$root/win64/bin/Mnemora.exe") ;;
      # A small area and a short stressapptest run keep it to seconds here;
      # run it by hand without arguments for the 1 GiB figures.
      memtest_bench) args=(32 2) ;;
    esac
    case $f in
      # Needs the two programs it compares, each in a folder of its own.
      */startup_bench_win.exe) MNEMORA_BUILD="$root/win64" timeout 300 bash "$top/bench/startup_time.sh" 10 ;;
      *.exe) MNEMORA_BUILD="$root/win64" timeout 300 "$top/scripts/wine-run.sh" "$f" "${args[@]}" ;;
      *) timeout 300 "$f" "${args[@]}" ;;
    esac
    rc=$?
    if [ $rc -eq 0 ]; then tally pass 1
    elif [ $rc -eq 124 ] || [ $rc -gt 128 ]; then
      echo "   CRASHED or hung (exit $rc)"; bad=$((bad + 1)); tally fail 1
    else
      echo "   (benchmark reported exit $rc; not counted as a test failure)"
    fi
  done
  [ $n -gt 0 ] || echo "(no benchmarks built)"
  return $((bad > 0))
}
if [ $host_ok -eq 0 ]; then step bench run_benches; fi

# --- nothing left behind -----------------------------------------------------
stray_check() {
  local envf pid left=()
  for envf in /proc/[0-9]*/environ; do
    pid=${envf#/proc/}; pid=${pid%/environ}
    if grep -qzE "^WINEPREFIX=$root/[^/]+/wineprefix$" "$envf" 2>/dev/null; then left+=("$pid"); fi
  done
  if [ ${#left[@]} -gt 0 ]; then
    echo "processes left running in the test prefixes:"
    ps -o pid,args -p "$(IFS=,; echo "${left[*]}")" || true
    for d in "$root"/*/wineprefix; do WINEPREFIX=$d wineserver -k 2>/dev/null || true; done
    return 1
  fi
  echo "no Wine processes left running"
}
step leftovers stray_check

# --- summary -----------------------------------------------------------------
echo
echo "==================== summary ===================="
for s in "${summary[@]}"; do
  IFS='|' read -r st name secs note <<<"$s"
  printf '  %-5s %-22s %5ss  %s\n' "$st" "$name" "$secs" "$note"
done
echo "  screenshots: $root/win64/e2e-shots/"
echo "  logs:        $root/logs/"
echo "  total time:  $(( $(date +%s) - start_all ))s"
sum() { awk -v k="$1" '$1 == k { n += $2 } END { print n + 0 }' "$counts"; }
total_pass=$(sum pass) total_fail=$(sum fail) total_skip=$(sum skip)
# A failed step with no failed test in it (a build, say) still counts.
if [ $failed_steps -gt 0 ] && [ "$total_fail" -eq 0 ]; then total_fail=$failed_steps; fi
echo "total: $total_pass passed, $total_fail failed, $total_skip skipped"
[ $failed_steps -eq 0 ] && [ "$total_fail" -eq 0 ]
