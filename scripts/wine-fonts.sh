#!/usr/bin/env bash
# Links a CJK font into the dialog fonts of the Wine prefix $WINEPREFIX, so
# Korean, Japanese and Chinese texts show real glyphs instead of boxes.
# Wine's own Tahoma covers Latin and Cyrillic but no CJK, and Wine falls back
# to another font only through the font-link table. Idempotent: does nothing
# when the prefix already links the same font. Called by wine-common.sh;
# WINE names the launcher (default: wine on the PATH).
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX is not set}"
wine=${WINE:-$(command -v wine || echo /usr/lib/wine/wine64)}

# "family|file name" in order of preference; each covers Hangul, kana and
# both Chinese scripts (fonts-wqy-microhei, fonts-wqy-zenhei, fonts-noto-cjk).
candidates=(
  "WenQuanYi Micro Hei|wqy-microhei.ttc"
  "WenQuanYi Zen Hei|wqy-zenhei.ttc"
  "Noto Sans CJK JP|NotoSansCJK-Regular.ttc"
)
link=""
for c in "${candidates[@]}"; do
  family=${c%%|*} file=${c#*|}
  files=$'\n'$(fc-list -f '%{file}\n' ":family=$family" 2>/dev/null || true)$'\n'
  if [[ $files == *"/$file"$'\n'* ]]; then
    link="$file,$family"
    break
  fi
done
if [ -z "$link" ]; then
  echo "wine-fonts: no CJK font installed (fonts-wqy-microhei); CJK texts will show boxes" >&2
  exit 0
fi

marker="$WINEPREFIX/.mnemora-fonts"
if [ -f "$marker" ] && [ "$(cat "$marker")" = "$link" ]; then
  exit 0
fi

# Every face the program's windows name or that Wine substitutes for them.
faces=("Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "MS Sans Serif" "Segoe UI")
key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
for face in "${faces[@]}"; do
  for view in 64 32; do
    "$wine" reg add "$key" /v "$face" /t REG_MULTI_SZ /d "$link" /f /reg:$view >/dev/null 2>&1 || true
  done
done
wineserver -w 2>/dev/null || true
echo "$link" >"$marker"
echo "wine-fonts: linked $link into the dialog fonts of $WINEPREFIX" >&2
