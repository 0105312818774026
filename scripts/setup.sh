#!/usr/bin/env bash
# Installs what building and testing need on Debian (bookworm or later) and
# Ubuntu (22.04 or later). Idempotent: installs only what is missing, needs
# no input (CI=true, no stdin). Entries "a|b" take the first package this
# distribution offers (names differ between releases).
set -euo pipefail

pkgs=(
  # host build, unit tests, fuzzers (clang with its sanitizer/fuzzer runtime)
  cmake ninja-build g++ make googletest clang "libclang-rt-dev|libclang-rt-14-dev|libclang-common-14-dev"
  # cross compilers with the posix thread model, and their binutils
  mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64
  binutils-mingw-w64-i686
  # Wine: "wine" is the launcher, "wine64" the 64-bit loader (wine32:i386 is optional, see README)
  wine wine64
  # private X server, window listing, screenshot conversion
  xvfb x11-utils imagemagick
  # fonts for dialogs under Wine (Wine's own Tahoma and friends, plus metric-compatible fallbacks;
  # WenQuanYi Micro Hei for Korean, Japanese and Chinese, linked in by wine-fonts.sh)
  fonts-wine fonts-dejavu-core fonts-liberation fonts-wqy-microhei
  # sign-update signs update responses through libcrypto
  libssl-dev openssl
  # the release step: Authenticode signatures, version-resource and manifest checks
  osslsigncode python3 python3-yaml
  # flock, ps, timeout
  util-linux procps coreutils
  # locale sources for the German-locale start test (localedef)
  locales
  # the memory test benchmark's reference programs
  memtester stressapptest
)

# Output is captured first: with pipefail, "cmd | grep -q" fails whenever grep
# quits early and cmd dies of SIGPIPE.
installed() { local s; s=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || return 1; [[ $s == *"install ok installed"* ]]; }
available() { local s; s=$(apt-cache policy "$1" 2>/dev/null) || return 1; [[ $s =~ Candidate:\ [^\(] ]]; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then SUDO="sudo -n"; else
    echo "setup: not root and no sudo; install the packages below by hand" >&2
  fi
fi
apt_updated=0
apt_update() {
  if [ "$apt_updated" = 0 ]; then
    $SUDO apt-get update -qq
    apt_updated=1
  fi
}

# First pass: what is missing at all (an alternative counts when any choice is installed).
missing=()
for entry in "${pkgs[@]}"; do
  IFS='|' read -r -a choices <<<"$entry"
  ok=0
  for p in "${choices[@]}"; do installed "$p" && { ok=1; break; }; done
  [ "$ok" = 1 ] || missing+=("$entry")
done

if [ ${#missing[@]} -gt 0 ]; then
  apt_update
  install=()
  for entry in "${missing[@]}"; do
    IFS='|' read -r -a choices <<<"$entry"
    pick=""
    for p in "${choices[@]}"; do available "$p" && { pick=$p; break; }; done
    if [ -n "$pick" ]; then
      install+=("$pick")
    else
      echo "setup: no package for '$entry' on this system; skipping" >&2
    fi
  done
  if [ ${#install[@]} -gt 0 ]; then
    echo "setup: installing ${install[*]}"
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
      "${install[@]}" </dev/null
  fi
fi

# The tools the build and the tests call by name.
need=(cmake ninja g++ clang x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix
      x86_64-w64-mingw32-objdump wine wineserver Xvfb xwininfo convert flock
      openssl osslsigncode python3)
absent=()
for t in "${need[@]}"; do command -v "$t" >/dev/null || absent+=("$t"); done
if [ ${#absent[@]} -gt 0 ]; then
  echo "setup: still missing after install: ${absent[*]}" >&2
  exit 1
fi
# The 32-bit Wine loader, so the i686 exe and its tests really run (a 32-bit
# build hides record-size and address-space faults that only run time shows).
# MNEMORA_NO_WINE32=1 skips it.
if [ "${MNEMORA_NO_WINE32:-0}" != 1 ] && ! { [ -x /usr/lib/wine/wine ] || installed wine32:i386; }; then
  foreign=$(dpkg --print-foreign-architectures)
  if ! grep -qx i386 <<<"$foreign"; then
    echo "setup: adding the i386 architecture for 32-bit Wine"
    $SUDO dpkg --add-architecture i386
    apt_updated=0
  fi
  apt_update
  echo "setup: installing wine32:i386"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends wine32:i386 </dev/null ||
    echo "setup: wine32:i386 could not be installed; the i686 Windows tests will be skipped" >&2
fi
if [ -x /usr/lib/wine/wine ] || installed wine32:i386; then
  echo "setup: 32-bit Wine present: the i686 Windows tests will run"
else
  echo "setup: no 32-bit Wine: the i686 build is compiled and checked, its Windows tests are skipped"
fi
