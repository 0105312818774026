#!/usr/bin/env bash
# pecheck-cases.sh PECHECK GOOD_EXE FOREIGN_DLL_EXE WORKDIR
# pecheck must pass the real exe and fail each broken variant with the right
# reason: a damaged or doubled marker, a non-system import, a truncated or
# non-PE file (reported, never a crash).
set -uo pipefail
pecheck=$1 good=$2 foreign=$3 work=$4
rm -rf "$work"; mkdir -p "$work"
fails=0

# Overwrites one byte inside the first occurrence of a marker's letters.
damage_first() { # file needle-regex-for-grep
  local off
  off=$(grep -aob "SDSGDGSDHREETETBCNMJUKR$2" "$1" | head -n1 | cut -d: -f1)
  [ -n "$off" ] || return 1
  printf 'x' | dd of="$1" bs=1 seek="$((off + 5))" conv=notrunc status=none
}

cp "$good" "$work/no_start.exe" && damage_first "$work/no_start.exe" "----------$"
cp "$good" "$work/no_end.exe" && damage_first "$work/no_end.exe" "-------- -->"
cp "$good" "$work/two_ends.exe" && printf '\n-------SDSGDGSDHREETETBCNMJUKR-------- -->\n' >>"$work/two_ends.exe"
head -c 1024 "$good" >"$work/truncated.exe"
printf 'MZ but nothing else\n' >"$work/text.exe"

# name | file | options | expected exit | text the output must contain
cases=(
  "real exe|$good||0|passed"
  "start marker damaged|$work/no_start.exe||1|start marker                          found 0 times"
  "end marker damaged|$work/no_end.exe||1|end marker                            found 0 times"
  "end marker twice|$work/two_ends.exe||1|end marker                            found 2 times"
  "non-system import|$foreign|--no-markers|1|NOT A SYSTEM DLL"
  "truncated file|$work/truncated.exe||2|malformed PE file"
  "not a PE file|$work/text.exe||2|malformed PE file"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name file opts want text <<<"$c"
  out=$("$pecheck" $opts "$file" 2>&1); rc=$?
  if [ "$rc" -ne "$want" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: $name: exit $rc (want $want), output:"; echo "$out" | sed 's/^/    /'
    fails=$((fails + 1))
  else
    echo "ok:   $name"
  fi
done
# The foreign import must be named.
listed=$("$pecheck" --list "$foreign")
if ! grep -qix 'libpecheck_fixture_dll.dll\|pecheck_fixture_dll.dll' <<<"$listed"; then
  echo "FAIL: --list does not name the fixture DLL:"; "$pecheck" --list "$foreign" | sed 's/^/    /'
  fails=$((fails + 1))
fi
exit $((fails > 0))
