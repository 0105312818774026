#!/usr/bin/env bash
# Builds the host tools and tests, then Mnemora.exe and the Windows tests.
# BUILD_ROOT (default: build/) holds host/, win64/, win32/ and fuzz/.
# Arguments select parts: host win64 win32 fuzz (default: host win64).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${BUILD_ROOT:-$top/build}
jobs=${JOBS:-$(nproc)}
parts=("$@"); [ ${#parts[@]} -gt 0 ] || parts=(host win64)
gen=(-G Ninja); command -v ninja >/dev/null || gen=()

configure_host() {
  cmake -S "$top" -B "$root/host" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
}
build_host() {
  configure_host
  cmake --build "$root/host" -j "$jobs"
}
# The cross builds run host tools (mklangarc packs the language archive,
# pecheck checks the exe); build just those when the host part is not asked for.
host_tools() {
  [ -n "${host_tools_done:-}" ] && return 0
  configure_host
  cmake --build "$root/host" -j "$jobs" --target mklangarc pecheck
  host_tools_done=1
}
build_cross() { # $1 = dir, $2 = toolchain
  cmake -S "$top" -B "$root/$1" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/$2" -DMNEMORA_HOST_TOOLS="$root/host/tools" >/dev/null
  cmake --build "$root/$1" -j "$jobs"
}
build_fuzz() {
  CC=clang CXX=clang++ cmake -S "$top" -B "$root/fuzz" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMNEMORA_FUZZ=ON >/dev/null
  cmake --build "$root/fuzz" -j "$jobs"
}
for p in "${parts[@]}"; do
  case $p in
    host) build_host; host_tools_done=1 ;;
    win64) host_tools; build_cross win64 toolchain-x86_64-w64-mingw32.cmake ;;
    win32) host_tools; build_cross win32 toolchain-i686-w64-mingw32.cmake ;;
    fuzz) build_fuzz ;;
    *) echo "unknown part: $p" >&2; exit 2 ;;
  esac
done
