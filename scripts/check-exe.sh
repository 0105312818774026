#!/usr/bin/env bash
# check-exe.sh EXE [OBJDUMP] [PECHECK]: the shipped exe must import only
# Windows' own DLLs and carry each language-archive marker exactly once
# (pecheck, built by the host build). When objdump is at hand it is asked
# too, as a second opinion: every DLL it lists must be one pecheck saw.
set -euo pipefail
exe=${1:?usage: check-exe.sh EXE [OBJDUMP] [PECHECK]}
objdump=${2:-}
pecheck=${3:-${MNEMORA_HOST_TOOLS:-$(dirname "$0")/../build/host/tools}/pecheck}
[ -x "$pecheck" ] || { echo "check-exe: no pecheck at $pecheck" >&2; exit 2; }

"$pecheck" "$exe"

if [ -n "$objdump" ] && command -v "$objdump" >/dev/null; then
  ours=$("$pecheck" --list "$exe")
  theirs=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  missed=$(comm -13 <(printf '%s\n' "$ours" | sort -u) <(printf '%s\n' "$theirs"))
  if [ -n "$missed" ]; then
    echo "check-exe: pecheck missed imports that objdump lists: $missed" >&2
    exit 1
  fi
  echo "check-exe: objdump agrees ($(printf '%s\n' "$theirs" | wc -l) DLLs)"
fi
