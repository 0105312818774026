#!/usr/bin/env bash
# Makes what is published: the stripped x64 and x86 executables of the
# committed tree (HEAD), their SHA256SUMS, the package-manager manifests
# (winget/ and scoop/) and, with --sign-key, the signed update response of
# each. Installs what it needs (scripts/setup.sh).
#
#   bash scripts/release.sh [--out DIR] [--sign-key FILE] [--check-reproducible]
#        [--sign-cert FILE.pfx [--sign-pass-file F] [--timestamp URL]] [--download-url URL]
#
#   --out DIR              where the files go (default: dist/ in the repository)
#   --sign-key FILE        private key (PEM) for the signed update responses
#   --sign-cert FILE.pfx   code-signing certificate with its key: both exes get
#                          an Authenticode signature (SHA-256) after the
#                          reproducible build and its checks
#   --sign-pass-file F     the certificate's password (first line of F)
#   --timestamp URL        RFC 3161 time-stamp server for the signatures
#   --download-url URL     the download folder the manifests name, "$version"
#                          where the version goes (default: under the program's
#                          web address, see below)
#   --check-reproducible   build the x64 exe a second time from a copy of the
#                          tree at another path into another build folder and
#                          fail unless both are byte-identical
#   --reference X64 X86    instead: compare the release exes with these exes of
#                          another build of the same commit (stripped the same way)
# Environment:
#   SOURCE_DATE_EPOCH      time stamp for anything time-dependent (default:
#                          the commit time of HEAD)
#   MNEMORA_RELEASE_NO_E2E=1  skip the start check
#   MNEMORA_RELEASE_X86_NO_START=1  start only the x64 exe (no 32-bit Wine)
#   JOBS                   parallel jobs (default: all cores)
set -euo pipefail
# A failing build inside $(build_exe ...) must stop the release too.
shopt -s inherit_errexit
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/dist
sign_key=""
sign_cert="" sign_pass="" timestamp="" download_url=""
check_repro=0
ref_x64="" ref_x86=""
while [ $# -gt 0 ]; do
  case $1 in
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    --sign-key) sign_key=${2:?--sign-key needs a file}; shift 2 ;;
    --check-reproducible) check_repro=1; shift ;;
    --sign-cert) sign_cert=${2:?--sign-cert needs a file}; shift 2 ;;
    --sign-pass-file) sign_pass=${2:?--sign-pass-file needs a file}; shift 2 ;;
    --timestamp) timestamp=${2:?--timestamp needs an address}; shift 2 ;;
    --download-url) download_url=${2:?--download-url needs an address}; shift 2 ;;
    --reference) ref_x64=${2:?--reference needs two exes}; ref_x86=${3:?--reference needs two exes}; shift 3 ;;
    *) echo "release: unknown argument $1" >&2; exit 2 ;;
  esac
done
jobs=${JOBS:-$(nproc)}
gen=(-G Ninja); command -v ninja >/dev/null || gen=()
if [ -n "$sign_key" ] && [ ! -r "$sign_key" ]; then
  echo "release: cannot read the signing key $sign_key" >&2
  exit 2
fi

for f in "$sign_cert" "$sign_pass"; do
  if [ -n "$f" ] && [ ! -r "$f" ]; then echo "release: cannot read $f" >&2; exit 2; fi
done
if [ -n "$sign_pass" ] || [ -n "$timestamp" ]; then
  [ -n "$sign_cert" ] || { echo "release: --sign-pass-file and --timestamp need --sign-cert" >&2; exit 2; }
fi

if [ "${MNEMORA_RELEASE_SKIP_SETUP:-0}" != 1 ]; then bash "$top/scripts/setup.sh"; fi

work=$(mktemp -d "${TMPDIR:-/tmp}/mnemora-release.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The committed tree only: nothing uncommitted reaches a release.
export_tree() { # dest
  mkdir -p "$1"
  if git -C "$top" rev-parse --verify -q HEAD >/dev/null 2>&1; then
    git -C "$top" archive --format=tar HEAD | tar -x -C "$1"
  else
    (cd "$top" && tar -c --exclude=./build --exclude=./dist --exclude=./.git .) | tar -x -C "$1"
  fi
}
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct 2>/dev/null || echo 0)
fi
export SOURCE_DATE_EPOCH
if [ -n "$(git -C "$top" status --porcelain 2>/dev/null || true)" ]; then
  echo "release: note: the work tree has uncommitted changes; the release is built from HEAD only"
fi

src=$work/src
export_tree "$src"

# Host tools: the archive packer and the exe checker; the update signer only
# when there is something to sign.
cmake -S "$src" -B "$work/host" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(mklangarc pecheck)
[ -n "$sign_key" ] && targets+=(sign-update)
cmake --build "$work/host" -j "$jobs" --target "${targets[@]}"
host_tools=$work/host/tools

# Symbols and debug sections go; what is left must not depend on the folder.
# Padded and checksummed as a signer would, so a signature only appends.
strip_to() { # exe dest toolchain-triple
  "$3-strip" --strip-all -o "$2" "$1"
  python3 "$top/scripts/pe_sign_ready.py" "$2"
}

# One stripped Release exe; prints its path.
build_exe() { # source build toolchain triple [cmake options...]
  cmake -S "$1" -B "$2" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$1/cmake/$3" -DMNEMORA_HOST_TOOLS="$host_tools" "${@:5}" >/dev/null
  cmake --build "$2" -j "$jobs" --target Mnemora >&2
  strip_to "$2/bin/Mnemora.exe" "$2/Mnemora-stripped.exe" "$4"
  echo "$2/Mnemora-stripped.exe"
}

same_or_fail() { # a b what
  if cmp -s "$1" "$2"; then
    echo "release: reproducible: $3 of two builds in different folders are byte-identical ($(sha256sum <"$1" | cut -c1-64))"
  else
    echo "release: NOT reproducible: $3 differ ($1, $2)" >&2
    cmp -l "$1" "$2" | head -n 20 >&2 || true
    exit 1
  fi
}

# The x64 tree also builds the start check's driver, alone (it needs neither
# the test variant nor the signed test vectors); the option changes no byte
# of Mnemora.exe.
x64=$(build_exe "$src" "$work/win64" toolchain-x86_64-w64-mingw32.cmake x86_64-w64-mingw32 \
  -DMNEMORA_E2E_DRIVER_ONLY=ON)
x86=$(build_exe "$src" "$work/win32" toolchain-i686-w64-mingw32.cmake i686-w64-mingw32)

if [ -n "$ref_x64" ]; then
  strip_to "$ref_x64" "$work/ref-x64.exe" x86_64-w64-mingw32
  strip_to "$ref_x86" "$work/ref-x86.exe" i686-w64-mingw32
  same_or_fail "$x64" "$work/ref-x64.exe" "the x64 exes"
  same_or_fail "$x86" "$work/ref-x86.exe" "the x86 exes"
elif [ "$check_repro" = 1 ]; then
  # Another source path, another build folder, another time of day.
  src2=$work/elsewhere/other-checkout
  export_tree "$src2"
  again=$(build_exe "$src2" "$work/again/build-x64" toolchain-x86_64-w64-mingw32.cmake x86_64-w64-mingw32)
  same_or_fail "$x64" "$again" "the x64 exes"
fi

# Only the files this script makes are replaced; nothing else in --out is touched.
mkdir -p "$out"
rm -f "$out/Mnemora.exe" "$out/Mnemora-x86.exe" "$out/SHA256SUMS" \
  "$out/Mnemora.exe.update.txt" "$out/Mnemora-x86.exe.update.txt"
rm -rf "$out/winget" "$out/scoop"
cp "$x64" "$out/Mnemora.exe"
cp "$x86" "$out/Mnemora-x86.exe"

# The same checks as the test build: imports, archive markers; LAA for x86.
for exe in "$out/Mnemora.exe" "$out/Mnemora-x86.exe"; do
  case $exe in *x86*) od=i686-w64-mingw32-objdump ;; *) od=x86_64-w64-mingw32-objdump ;; esac
  bash "$top/scripts/check-exe.sh" "$exe" "$od" "$host_tools/pecheck"
  if "$od" -h "$exe" | grep -qE '\.debug_|\.stab'; then
    echo "release: $exe still carries debug sections" >&2; exit 1
  fi
done
laa=$(i686-w64-mingw32-objdump -p "$out/Mnemora-x86.exe")
if [[ $laa != *"large address aware"* ]]; then
  echo "release: Mnemora-x86.exe is not large-address-aware" >&2; exit 1
fi

# The version resource must carry the archive's product version, and both
# exes must describe the product alike (company, description, copyright,
# file and product name).
appinfo=$src/resources/lang/00_appinfo.txt
want=$(sed -n 's/^19=[^ ]* //p' "$appinfo" | tr -d '\r')
fields=$(python3 "$top/scripts/version_info.py" --expect-version "$want" "$out/Mnemora.exe" "$out/Mnemora-x86.exe")
echo "release: version resource of both exes: $fields"

# Authenticode, as a separate step after the reproducible build: the
# signature is appended, so removing it must give the checked bytes again.
if [ -n "$sign_cert" ]; then
  passin=(-passin pass:) pass=(-pass "")
  if [ -n "$sign_pass" ]; then passin=(-passin "file:$sign_pass") pass=(-readpass "$sign_pass"); fi
  # The verification trusts the system's roots and the certificate's own chain.
  openssl pkcs12 -in "$sign_cert" "${passin[@]}" -nokeys -out "$work/chain.pem"
  [ -r /etc/ssl/certs/ca-certificates.crt ] && cat /etc/ssl/certs/ca-certificates.crt >>"$work/chain.pem"
  ts=(); [ -n "$timestamp" ] && ts=(-ts "$timestamp")
  homepage=$(sed -n 's/^21=//p' "$appinfo" | tr -d '\r')
  for exe in Mnemora.exe Mnemora-x86.exe; do
    osslsigncode sign -pkcs12 "$sign_cert" "${pass[@]}" -h sha256 -n "Mnemora" -i "$homepage" \
      "${ts[@]}" -in "$out/$exe" -out "$work/$exe.signed" >/dev/null
    osslsigncode verify -CAfile "$work/chain.pem" -in "$work/$exe.signed" >"$work/$exe.verify" ||
      { cat "$work/$exe.verify" >&2; echo "release: the signature of $exe does not verify" >&2; exit 1; }
    osslsigncode remove-signature -in "$work/$exe.signed" -out "$work/$exe.bare" >/dev/null
    if ! cmp -s "$work/$exe.bare" "$out/$exe"; then
      echo "release: signing changed $exe beyond the appended signature" >&2; exit 1
    fi
    case $exe in *x86*) od=i686-w64-mingw32-objdump ;; *) od=x86_64-w64-mingw32-objdump ;; esac
    bash "$top/scripts/check-exe.sh" "$work/$exe.signed" "$od" "$host_tools/pecheck" >/dev/null
    echo "release: $exe signed (SHA-256$([ -n "$timestamp" ] && echo ", time-stamped")), signature verified," \
      "unsigned bytes $(sha256sum <"$out/$exe" | cut -c1-16)..."
    mv "$work/$exe.signed" "$out/$exe"
    chmod 755 "$out/$exe"
  done
fi

if [ -n "$sign_key" ]; then
  signer=$host_tools/sign-update
  if [ ! -x "$signer" ]; then
    echo "release: no $signer; cannot sign" >&2; exit 1
  fi
  # Each response is signed for its exe's architecture; the other build refuses it.
  for pair in Mnemora.exe:x64 Mnemora-x86.exe:x86; do
    exe=${pair%%:*}
    "$signer" "$out/$exe" "$want" "$sign_key" --arch "${pair##*:}" >"$out/$exe.update.txt"
  done
fi

(cd "$out" && sha256sum Mnemora.exe Mnemora-x86.exe >SHA256SUMS)

# Package-manager manifests of what is shipped (signed when signed).
web=$(sed -n 's/^21=//p' "$appinfo" | tr -d '\r')
page=$(sed -n 's/^24=//p' "$appinfo" | tr -d '\r')
python3 "$top/scripts/manifests.py" write "$out" --version "$want" \
  --download-url "${download_url:-$web/download/Mnemora/\$version}" \
  --homepage "$web" --download-page "$page" --fields "$fields"

# One real start of each shipped exe: main window visible, exit code 0.
if [ "${MNEMORA_RELEASE_NO_E2E:-0}" != 1 ]; then
  cmake --build "$work/win64" -j "$jobs" --target e2e_tests
  driver=$work/win64/bin/e2e_tests.exe
  e2e_build=$work/win64
  starts=("$out/Mnemora.exe")
  if [ "${MNEMORA_RELEASE_X86_NO_START:-0}" = 1 ]; then
    echo "release: no 32-bit Wine: Mnemora-x86.exe is checked but not started"
  else
    starts+=("$out/Mnemora-x86.exe")
  fi
  for exe in "${starts[@]}"; do
    echo "release: start check of $(basename "$exe")"
    MNEMORA_BUILD=$e2e_build MNEMORA_EXE=$exe MNEMORA_KEEP_SHOTS=1 \
      bash "$top/scripts/e2e-run.sh" "$driver" --gtest_brief=1 \
      --gtest_filter='StartupE2E.ExitSystemCommandQuitsWithZero'
  done
fi

echo
echo "release files in $out:"
ls -l "$out"
cat "$out/SHA256SUMS"
