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

build_host() {
  cmake -S "$top" -B "$root/host" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/host" -j "$jobs"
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
    host) build_host ;;
    win64) [ -x "$root/host/tools/mklangarc" ] || build_host; build_cross win64 toolchain-x86_64-w64-mingw32.cmake ;;
    win32) [ -x "$root/host/tools/mklangarc" ] || build_host; build_cross win32 toolchain-i686-w64-mingw32.cmake ;;
    fuzz) build_fuzz ;;
    *) echo "unknown part: $p" >&2; exit 2 ;;
  esac
done
