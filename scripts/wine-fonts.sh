#!/usr/bin/env bash
# Links a CJK font into the dialog fonts of the Wine prefix $WINEPREFIX, so
# Korean, Japanese and Chinese texts show real glyphs instead of boxes.
# Wine falls back to another font for a missing glyph only through the
# font-link table, and looks the links up under the face it actually drew
# with. When a face the program names is not installed (Wine's own Tahoma is
# absent from Debian's prefixes), Wine draws it with the face's first linked
# font; so each named face links to the Latin and Cyrillic font Wine would
# pick anyway (Liberation Sans, so Latin text looks exactly as before) and
# then the CJK font, and every face of the Latin font (regular, bold, ...)
# links to the CJK font.
# Edit controls draw through Uniscribe, whose fallback ignores the links and
# picks a font per script from HKCU\Software\Wine\Uniscribe\Fallback (value
# name: the script's OpenType tag as a hex number); the CJK scripts get the
# CJK font there. Idempotent: does nothing when the prefix is already set up.
# Called by wine-common.sh; WINE names the launcher (default: wine on the PATH).
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX is not set}"
wine=${WINE:-$(command -v wine || echo /usr/lib/wine/wine64)}

# First installed "family|file name" of a list, as "file,family" (empty if none).
first_installed() {
  local c family file files
  for c in "$@"; do
    family=${c%%|*} file=${c#*|}
    files=$'\n'$(fc-list -f '%{file}\n' ":family=$family" 2>/dev/null || true)$'\n'
    if [[ $files == *"/$file"$'\n'* ]]; then
      echo "$file,$family"
      return
    fi
  done
}

# Latin and Cyrillic (fonts-liberation, fonts-dejavu-core).
latin=$(first_installed "Liberation Sans|LiberationSans-Regular.ttf" "DejaVu Sans|DejaVuSans.ttf")
# Hangul, kana and both Chinese scripts (fonts-wqy-microhei, fonts-wqy-zenhei, fonts-noto-cjk).
cjk=$(first_installed "WenQuanYi Micro Hei|wqy-microhei.ttc" "WenQuanYi Zen Hei|wqy-zenhei.ttc" \
  "Noto Sans CJK JP|NotoSansCJK-Regular.ttc")
if [ -z "$cjk" ]; then
  echo "wine-fonts: no CJK font installed (fonts-wqy-microhei); CJK texts will show boxes" >&2
  exit 0
fi
link=${latin:+$latin\\0}$cjk

# The marker names the links and the way they are set, so a prefix set up
# by an earlier version of this script is brought up to date.
marker="$WINEPREFIX/.mnemora-fonts"
stamp="3 $link"
if [ -f "$marker" ] && [ "$(cat "$marker")" = "$stamp" ]; then
  exit 0
fi

key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
add_link() {
  local view
  for view in 64 32; do
    "$wine" reg add "$key" /v "$1" /t REG_MULTI_SZ /d "$2" /f /reg:$view </dev/null >/dev/null 2>&1 || true
  done
}
# Every face the program's windows name or that Wine substitutes for them.
for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "MS Sans Serif" "Segoe UI"; do
  add_link "$face" "$link"
done
if [ -n "$latin" ]; then
  fc-list -f '%{fullname[0]}\n' ":family=${latin#*,}" 2>/dev/null | sort -u | while IFS= read -r full; do
    if [ -n "$full" ]; then add_link "$full" "$cjk"; fi
  done || true
fi
# hani (Han and CJK symbols), bopo, kana, hang.
for tag in 696e6168 6f706f62 616e616b 676e6168; do
  "$wine" reg add 'HKCU\Software\Wine\Uniscribe\Fallback' /v "$tag" /d "${cjk#*,}" /f \
    </dev/null >/dev/null 2>&1 || true
done
wineserver -w 2>/dev/null || true
echo "$stamp" >"$marker"
echo "wine-fonts: linked ${link//\\0/ + } into the dialog fonts of $WINEPREFIX" >&2
