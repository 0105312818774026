#!/usr/bin/env bash
# release-check.sh DIST CA.pem PECHECK [REF_X64 REF_X86]: checks a signed
# release folder on its own, as a user or a package manager would see it:
# - the winget set and the Scoop manifest are well-formed, complete and name
#   the hashes of the exes in DIST; SHA256SUMS lists exactly those exes;
# - each exe's Authenticode signature covers the file (verified against
#   CA.pem), removing it gives the unsigned bytes, which equal REF_X64/REF_X86
#   (another build of the same commit, stripped the same way) when given;
# - the signed exes still pass the import and archive-marker checks;
# - broken variants are rejected: a wrong hash, a missing field, unreadable
#   YAML or JSON, a byte changed under the signature, exes whose version
#   resources disagree.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dist=${1:?usage: release-check.sh DIST CA.pem PECHECK [REF_X64 REF_X86]}
ca=${2:?CA.pem}
pecheck=${3:?PECHECK}
ref_x64=${4:-} ref_x86=${5:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/mnemora-release-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "release-check: FAIL: $*" >&2; fail=1; }

version=$(python3 "$here/version_info.py" "$dist/Mnemora.exe" "$dist/Mnemora-x86.exe" |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["ProductVersion"])') || bad "version resources"
python3 "$here/manifests.py" check "$dist" --version "$version" || bad "manifests"
(cd "$dist" && sha256sum -c --quiet SHA256SUMS) || bad "SHA256SUMS does not match the files"
[ "$(cut -d' ' -f3 "$dist/SHA256SUMS" | sort | tr '\n' ' ')" = "Mnemora-x86.exe Mnemora.exe " ] ||
  bad "SHA256SUMS lists $(cut -d' ' -f3 "$dist/SHA256SUMS" | tr '\n' ' ')"

for exe in Mnemora.exe Mnemora-x86.exe; do
  case $exe in *x86*) od=i686-w64-mingw32-objdump triple=i686-w64-mingw32 ref=$ref_x86 ;;
               *) od=x86_64-w64-mingw32-objdump triple=x86_64-w64-mingw32 ref=$ref_x64 ;; esac
  if osslsigncode verify -CAfile "$ca" -in "$dist/$exe" >"$work/verify.log" 2>&1 &&
     grep -q 'Message digest algorithm  : SHA256' "$work/verify.log" &&
     grep -q '^Signature verification: ok' "$work/verify.log"; then
    echo "release-check: $exe: SHA-256 Authenticode signature verified"
  else
    cat "$work/verify.log" >&2; bad "$exe: signature"
  fi
  bash "$here/check-exe.sh" "$dist/$exe" "$od" "$pecheck" >/dev/null || bad "$exe: imports or markers"
  osslsigncode remove-signature -in "$dist/$exe" -out "$work/$exe.bare" >/dev/null || bad "$exe: unsigned form"
  if [ -n "$ref" ]; then
    "$triple-strip" --strip-all -o "$work/$exe.ref" "$ref"
    python3 "$here/pe_sign_ready.py" "$work/$exe.ref"
    if cmp -s "$work/$exe.bare" "$work/$exe.ref"; then
      echo "release-check: $exe without its signature is byte-identical to the other build"
    else
      bad "$exe without its signature differs from the other build"
    fi
  fi
  # A changed byte under the signature must be noticed.
  cp "$dist/$exe" "$work/$exe.tampered"
  printf 'X' | dd of="$work/$exe.tampered" bs=1 seek=4096 conv=notrunc status=none
  if osslsigncode verify -CAfile "$ca" -in "$work/$exe.tampered" >/dev/null 2>&1; then
    bad "$exe: a changed byte still verifies"
  fi
done

# The checkers themselves must reject broken files.
reject() { # what command...
  local what=$1; shift
  local said
  if said=$("$@" 2>&1); then bad "accepted $what"
  else echo "release-check: rejects $what: $(grep -m1 -E '^(manifests|version-info):' <<<"$said" || echo "$said" | tail -n1)"; fi
}
variant() { # name python-edit: a copy of the manifests with one fault
  rm -rf "$work/v" && mkdir -p "$work/v" && cp -r "$dist/winget" "$dist/scoop" "$work/v/" &&
    ln -s "$dist/Mnemora.exe" "$dist/Mnemora-x86.exe" "$work/v/" &&
    python3 - "$work/v" <<<"$2" && reject "$1" python3 "$here/manifests.py" check "$work/v"
}
variant "a winget hash of another file" '
import sys, re; p = sys.argv[1] + "/winget/Mnemora.Mnemora.installer.yaml"
t = open(p).read(); open(p, "w").write(re.sub(r"InstallerSha256: \S+", "InstallerSha256: " + "A" * 64, t, count=1))'
variant "a Scoop hash of another file" '
import sys, json; p = sys.argv[1] + "/scoop/mnemora.json"
d = json.load(open(p)); d["architecture"]["32bit"]["hash"] = d["architecture"]["64bit"]["hash"]; json.dump(d, open(p, "w"))'
variant "a locale file without Publisher" '
import sys; p = sys.argv[1] + "/winget/Mnemora.Mnemora.locale.en-US.yaml"
t = open(p).readlines(); open(p, "w").write("".join(l for l in t if not l.startswith("Publisher:")))'
variant "an installer without the silent switch" '
import sys; p = sys.argv[1] + "/winget/Mnemora.Mnemora.installer.yaml"
t = open(p).read(); open(p, "w").write(t.replace("  Silent: ", "  Interactive: "))'
variant "unreadable YAML" '
import sys; open(sys.argv[1] + "/winget/Mnemora.Mnemora.yaml", "a").write("Tags: [unclosed\n")'
variant "unreadable JSON" '
import sys; open(sys.argv[1] + "/scoop/mnemora.json", "a").write("}")'
variant "a Scoop manifest without checkver" '
import sys, json; p = sys.argv[1] + "/scoop/mnemora.json"
d = json.load(open(p)); del d["checkver"]; json.dump(d, open(p, "w"))'
# An x86 exe whose version resource names another company (same length, UTF-16).
python3 - "$work/bare-x86.exe" "$work/Mnemora.exe.bare" "$work/Mnemora-x86.exe.bare" <<'EOF'
import sys
data = open(sys.argv[3], "rb").read()
old = "Mnemora developers".encode("utf-16-le")
assert data.count(old) >= 1, "no company name in the version resource"
open(sys.argv[1], "wb").write(data.replace(old, "Mnemora devel0pers".encode("utf-16-le")))
EOF
reject "exes whose version resources disagree" \
  python3 "$here/version_info.py" "$work/Mnemora.exe.bare" "$work/bare-x86.exe"

[ $fail = 0 ] && echo "release-check: $dist passed"
exit $fail
