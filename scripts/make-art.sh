#!/usr/bin/env bash
# Redraws Mnemora's artwork with ImageMagick 6 (`convert`): the application
# icons, the header banner and the two toolbar strips. The results are
# committed, so building never needs ImageMagick; run this only after
# changing a drawing below.
#
#   resources/icons/app.ico        icon 100: the program (window, tray, menus)
#   resources/icons/donate.ico     icon 154: beside the Donate button
#   resources/icons/app_light.ico  icon 234: light-bodied, for dark toolbars
#   resources/art/banner.png       774 x 127 header banner
#   resources/art/banner.bmp       the same, 24-bit, as the template's own image
#   resources/art/toolbar_caption.bmp  16 x 16 cells, caption toolbar
#   resources/art/toolbar_status.bmp   16 x 15 cells, status toolbar
#   resources/art/empty.zip        an empty archive (end record only)
#
# Toolbar strips are 24-bit with magenta (255, 0, 255) as the mask colour;
# antialiased edges are cut at half coverage so no pink fringe survives.
# Needs the Liberation Sans fonts. KEEP_PREVIEW=<dir> keeps the intermediate
# PNGs there for a look.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
art=$top/resources/art
icons=$top/resources/icons
mkdir -p "$art" "$icons"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

command -v convert >/dev/null || { echo "ImageMagick (convert) is required" >&2; exit 1; }
font_bold=$(fc-match -f '%{file}' 'Liberation Sans:bold')
font_regular=$(fc-match -f '%{file}' 'Liberation Sans')

# ---------------------------------------------------------------------------
# Chip icon. Sizes from 32 px up are drawn on a 64-unit grid; 16, 20 and 24 px
# have their own geometry in whole pixels so the pins and marks stay sharp.
# Everything is rendered 8x oversized and box-filtered down.

# chip_layer SIZE SCALE OUT MVG...: one layer, drawing coordinates x SCALE
chip_layer() {
  local n=$1 k=$2 out=$3; shift 3
  local s=$((n * 8))
  convert -size "${s}x${s}" xc:none -draw "scale $k,$k $*" "$out"
}

# gradient_in SIZE OUT MASK FROM TO ANGLE: fills MASK's shape with a gradient
gradient_in() {
  local n=$1 out=$2 mask=$3 from=$4 to=$5 angle=$6
  local s=$((n * 8))
  convert -size "${s}x${s}" -define gradient:angle="$angle" gradient:"$from"-"$to" -alpha set \
    "$mask" -compose DstIn -composite "$out"
}

# chip SIZE VARIANT OUT: variant is app, donate or light
chip() {
  local n=$1 variant=$2 out=$3
  # Geometry: scale, pin tip (t), body (b0..b1), die (d0..d1), pin count,
  # first pin, pin width and pitch, radii, edge width and the level bars
  # (x0 x1 top each, bottom shared).
  local k t b0 b1 d0 d1 p p0 pw pp rb rd ew bars bot
  case $n in
    16) k=8; t=0.5; b0=3; b1=13; d0=5; d1=11; p=3; p0=4; pw=2; pp=3; rb=1; rd=0.5; ew=0.45
        bars="6 7 8  9 10 6"; bot=10 ;;
    20) k=8; t=0.5; b0=4; b1=16; d0=6; d1=14; p=3; p0=5; pw=2; pp=4; rb=1.5; rd=0.75; ew=0.5
        bars="7 9 10  11 13 7"; bot=13 ;;
    24) k=8; t=0.5; b0=4; b1=20; d0=7; d1=17; p=4; p0=5; pw=2; pp=4; rb=2; rd=1; ew=0.55
        bars="8 10 13  11 13 11  14 16 9"; bot=16 ;;
    32) k=4; t=4; b0=12; b1=52; d0=20; d1=44
        p=4; p0=18; pw=4; pp=8; rb=5; rd=3; ew=1.2; bars="24 28 32  30 34 28  36 40 24"; bot=40 ;;
    *)  k=$(awk -v n="$n" 'BEGIN { print n / 8 }'); t=4; b0=12; b1=52; d0=20; d1=44
        p=5; p0=16; pw=4; pp=7; rb=6; rd=4; ew=1.2; bars="25 28 33  30.5 33.5 29  36 39 25"; bot=40 ;;
  esac

  # Pins: from the tip t to just inside the body, on all four sides.
  local pins="" i a z in0 in1
  in0=$(awk -v b="$b0" 'BEGIN { print b + 1 }')
  in1=$(awk -v b="$b1" 'BEGIN { print b - 1 }')
  local tip1
  tip1=$(awk -v b0="$b0" -v b1="$b1" -v t="$t" 'BEGIN { print b1 + b0 - t }')
  for ((i = 0; i < p; i++)); do
    a=$((p0 + i * pp)); z=$((a + pw))
    pins+=" rectangle $a,$t $z,$in0 rectangle $a,$in1 $z,$tip1"
    pins+=" rectangle $t,$a $in0,$z rectangle $in1,$a $tip1,$z"
  done
  local pin_from='#f6d88a' pin_to='#b8862b'
  local body_from='#46536a' body_to='#161c27' body_edge='#66748d'
  local die_from='#5ee7ff' die_to='#2563eb'
  case $variant in
    donate) die_from='#ff8fa8'; die_to='#d61f4f' ;;
    light) body_from='#ffffff'; body_to='#c9d2de'; body_edge='#7b8798' ;;
  esac

  chip_layer "$n" "$k" "$tmp/pins_mask.png" "fill white $pins"
  gradient_in "$n" "$tmp/pins.png" "$tmp/pins_mask.png" "$pin_from" "$pin_to" 180

  chip_layer "$n" "$k" "$tmp/body_mask.png" "fill white roundrectangle $b0,$b0 $b1,$b1 $rb,$rb"
  gradient_in "$n" "$tmp/body.png" "$tmp/body_mask.png" "$body_from" "$body_to" 180
  local e0 e1
  e0=$(awk -v b="$b0" -v w="$ew" 'BEGIN { print b + w / 2 }')
  e1=$(awk -v b="$b1" -v w="$ew" 'BEGIN { print b - w / 2 }')
  chip_layer "$n" "$k" "$tmp/body_edge.png" \
    "fill none stroke '$body_edge' stroke-width $ew roundrectangle $e0,$e0 $e1,$e1 $rb,$rb"

  # At 16 px the heart is drawn straight onto the body, pixel by pixel.
  local tiny_heart=
  [ "$variant" = donate ] && [ "$n" = 16 ] && tiny_heart=1
  if [ -n "$tiny_heart" ]; then
    chip_layer "$n" "$k" "$tmp/die_mask.png" "fill none"
  else
    chip_layer "$n" "$k" "$tmp/die_mask.png" "fill white roundrectangle $d0,$d0 $d1,$d1 $rd,$rd"
  fi
  gradient_in "$n" "$tmp/die.png" "$tmp/die_mask.png" "$die_from" "$die_to" 135

  # Marks on the die: level bars (memory filling up) or a heart.
  local mark="fill white" x0 x1 top
  if [ -n "$tiny_heart" ]; then
    mark="fill '#ff3d6e' rectangle 5,5 7,6 rectangle 9,5 11,6 rectangle 5,6 11,8"
    mark+=" rectangle 6,8 10,9 rectangle 7,9 9,10"
  elif [ "$variant" = donate ]; then
    # Heart on a 24-unit box, mapped onto the die with a margin.
    local hk hx
    hk=$(awk -v a="$d0" -v b="$d1" 'BEGIN { printf "%.4f", (b - a) * 0.72 / 24 }')
    hx=$(awk -v a="$d0" -v b="$d1" 'BEGIN { printf "%.4f", a + (b - a) * 0.14 }')
    mark+=" translate $hx,$hx scale $hk,$hk"
    mark+=" path 'M 12,22 L 2.6,12.4 C -0.6,9 1.2,2.6 6,2.4 C 8.6,2.3 10.6,3.6 12,5.6"
    mark+=" C 13.4,3.6 15.4,2.3 18,2.4 C 22.8,2.6 24.6,9 21.4,12.4 Z'"
  else
    set -- $bars
    while [ $# -ge 3 ]; do
      x0=$1; x1=$2; top=$3; shift 3
      if [ "$n" -le 32 ]; then mark+=" rectangle $x0,$top $x1,$bot"
      else mark+=" roundrectangle $x0,$top $x1,$bot 0.8,0.8"; fi
    done
  fi
  chip_layer "$n" "$k" "$tmp/mark.png" "$mark"

  # Pin-1 dot and a soft gloss on the upper half of the die (large sizes only).
  local extra="fill none"
  if [ "$n" -ge 32 ]; then
    extra="fill '#ffffff55' circle 16.5,16.5 16.5,18 fill '#ffffff30' roundrectangle 21,21 43,31 2.5,2.5"
  fi
  chip_layer "$n" "$k" "$tmp/extra.png" "$extra"

  convert "$tmp/pins.png" "$tmp/body.png" -composite "$tmp/body_edge.png" -composite \
    "$tmp/die.png" -composite "$tmp/extra.png" -composite "$tmp/mark.png" -composite \
    -filter Box -resize "${n}x${n}" -depth 8 "$out"
}

make_icon() { # VARIANT OUT.ico
  local variant=$1 out=$2 sizes=(16 20 24 32 48 64 256) files=() n
  for n in "${sizes[@]}"; do
    chip "$n" "$variant" "$tmp/${variant}_$n.png"
    files+=("$tmp/${variant}_$n.png")
  done
  convert "${files[@]}" "$out"
  [ -n "${KEEP_PREVIEW:-}" ] && cp "$tmp/${variant}"_*.png "$KEEP_PREVIEW"/ || true
}

make_icon app "$icons/app.ico"
make_icon donate "$icons/donate.ico"
make_icon light "$icons/app_light.ico"

# ---------------------------------------------------------------------------
# Header banner, 774 x 127, drawn at twice the size and scaled down.
banner() {
  local w=1548 h=254
  # Night-blue to teal, with a soft light behind the chip.
  convert -size "${h}x${w}" gradient:'#0a1a33'-'#0d6f8c' -rotate 90 \
    \( -size "${w}x${h}" radial-gradient:'#3fb8ff66'-'#3fb8ff00' -resize 70%x220% -gravity west \
       -background none -extent "${w}x${h}" -geometry -120+0 \) -compose Over -composite \
    "$tmp/banner_bg.png"

  # Circuit traces: right-angled runs ending in pads, faint.
  local traces="stroke '#bfefff' stroke-opacity 0.16 stroke-width 3 fill none"
  traces+=" polyline 760,0 760,40 840,40 880,80 1040,80"
  traces+=" polyline 700,254 700,210 900,210 940,170 1100,170"
  traces+=" polyline 1000,0 1000,30 1180,30 1210,60 1548,60"
  traces+=" polyline 1160,254 1160,220 1300,220 1340,190 1548,190"
  traces+=" polyline 1260,0 1260,20 1548,20"
  traces+=" polyline 620,120 820,120 850,150 1548,150"
  traces+=" fill '#bfefff' fill-opacity 0.22 stroke none"
  traces+=" circle 1040,80 1048,80 circle 1100,170 1108,170 circle 620,120 628,120"
  traces+=" circle 880,80 885,80 circle 940,170 945,170"
  convert -size "${w}x${h}" xc:none -draw "$traces" "$tmp/banner_traces.png"

  # A memory module on the right: board, chips, gold contacts.
  local m="fill '#0b2740' fill-opacity 0.85 stroke '#7fd6ff' stroke-opacity 0.55 stroke-width 3"
  m+=" roundrectangle 1100,46 1500,196 10,10"
  m+=" fill '#0a1a33' stroke none path 'M 1296,196 L 1296,182 A 8,8 0 0,1 1304,182 L 1304,196 Z'"
  local i x
  for ((i = 0; i < 4; i++)); do
    x=$((1124 + i * 92))
    m+=" fill '#132f4d' stroke '#5ee7ff' stroke-opacity 0.8 stroke-width 2 roundrectangle $x,66 $((x + 72)),146 6,6"
    m+=" fill '#5ee7ff' fill-opacity 0.18 stroke none roundrectangle $((x + 8)),74 $((x + 64)),100 4,4"
    m+=" fill-opacity 1"
  done
  for ((x = 1116; x < 1486; x += 14)); do
    if [ "$x" -lt 1288 ] || [ "$x" -gt 1306 ]; then
      m+=" fill '#e9c46a' stroke none rectangle $x,166 $((x + 8)),192"
    fi
  done
  convert -size "${w}x${h}" xc:none -draw "$m" "$tmp/banner_module.png"

  # Type: product name and what it does.
  convert -size "${w}x${h}" xc:none -font "$font_bold" -fill white -pointsize 104 \
    -annotate +262+136 'Mnemora' \
    -font "$font_regular" -fill '#9fe3ff' -pointsize 40 -annotate +268+200 'Memory optimizer' \
    "$tmp/banner_text.png"
  convert "$tmp/banner_text.png" -alpha extract -blur 0x6 -background black -alpha shape \
    -channel A -evaluate multiply 0.5 +channel "$tmp/banner_shadow.png"

  # The app icon on the left, with a line of light along the bottom edge.
  convert "$tmp/app_256.png" -resize 200x200 "$tmp/banner_chip.png"
  convert "$tmp/banner_bg.png" "$tmp/banner_traces.png" -composite \
    "$tmp/banner_module.png" -composite \
    "$tmp/banner_chip.png" -geometry +40+27 -composite \
    "$tmp/banner_shadow.png" -geometry +3+4 -composite "$tmp/banner_text.png" -composite \
    -fill '#5ee7ff' -draw "rectangle 0,250 1548,254" \
    -fill '#ffffff1a' -draw "rectangle 0,0 1548,2" \
    -filter Lanczos -resize 774x127! -alpha off "$tmp/banner.png"
  convert "$tmp/banner.png" -depth 8 -define png:color-type=2 -strip "$art/banner.png"
  # The dialog template's own image: the same picture at about the banner
  # area's size at 96 dpi, shown until the PNG is drawn over it.
  convert "$tmp/banner.png" -resize 623x73! -type TrueColor BMP3:"$art/banner.bmp"
}
banner

# ---------------------------------------------------------------------------
# Toolbar strips. Each glyph is drawn in pixel coordinates at 8x, scaled
# down, cut to hard edges at half coverage and laid on the mask colour.
mask_colour='#ff00ff'

glyph() { # W H OUT MVG
  local w=$1 h=$2 out=$3; shift 3
  convert -size "$((w * 8))x$((h * 8))" xc:none -draw "scale 8,8 stroke-linecap round stroke-linejoin round $*" \
    -filter Box -resize "${w}x${h}" "$out"
}

# Flattens a glyph with hard-edged transparency onto the mask colour.
masked() { # IN OUT
  convert "$1" -channel A -threshold 50% +channel -background "$mask_colour" -flatten -alpha off "$2"
}

blue='#2f80ed'; green='#1fa65a'; red='#e23b4e'; grey='#8a94a6'; slate='#50617a'

pin() { # COLOUR HEAD ROTATION: a push-pin
  echo "push graphic-context translate 8,8 rotate $3 translate -8,-8" \
    "stroke '$1' stroke-width 1.4 line 8,10 8,15" \
    "stroke none fill '$2' roundrectangle 5,1 11,3.6 1,1 rectangle 6.2,3 9.8,8" \
    "path 'M 3.5,10.2 L 5.5,7.5 L 10.5,7.5 L 12.5,10.2 Z'" \
    "pop graphic-context"
}
power() { # COLOUR: a power symbol
  echo "fill none stroke '$1' stroke-width 2 path 'M 4.6,4.4 A 5.6,5.6 0 1,0 11.4,4.4'" \
    "line 8,1.8 8,7.6"
}
magnifier() { # extra MVG for the sign in the lens
  echo "fill '#eaf3ff' stroke '$blue' stroke-width 1.8 circle 6.5,6.5 6.5,11" \
    "stroke '$slate' stroke-width 2.6 line 10.2,10.2 14.3,14.3" \
    "stroke '$blue' stroke-width 1.6 line 4.3,6.5 8.7,6.5 $1"
}

caption=()
add() { caption+=("$1"); }
g=$tmp/tb; mkdir -p "$g"
# 0: to the notification area: an arrow down onto the tray bar
glyph 16 16 "$g/0.png" "fill '$slate' stroke none roundrectangle 1,12 15,15 1,1" \
  "fill '$blue' rectangle 6.5,1 9.5,6.5 path 'M 2.8,6 L 13.2,6 L 8,11.4 Z'"
# 1: stands in until the light chip icon replaces it at run time
chip 16 light "$g/1.png"
# 2, 3: always on top, off and on
glyph 16 16 "$g/2.png" "$(pin "$slate" "$grey" 45)"
glyph 16 16 "$g/3.png" "$(pin "$slate" "$red" 0)"
# 4: autostart off; 5: hotkey; 6: autostart on
glyph 16 16 "$g/4.png" "$(power "$grey")"
glyph 16 16 "$g/5.png" "fill '#f3f6fa' stroke '$slate' stroke-width 1.2 roundrectangle 1,4 15,12.4 1.5,1.5" \
  "stroke none fill '$slate' rectangle 3,6 5,7.6 rectangle 6,6 8,7.6 rectangle 9,6 11,7.6 rectangle 12,6 13.6,7.6" \
  "fill '$blue' rectangle 4.5,9.2 11.5,10.8"
glyph 16 16 "$g/6.png" "$(power "$green")"
# 7: settings gear
gear=$(awk 'BEGIN {
  pi = atan2(0, -1); n = 8; ro = 7.4; ri = 5.5
  for (i = 0; i < n; i++) {
    c = i * 2 * pi / n; h = pi / n * 0.42; e = pi / n * 0.62
    printf "%s %.2f,%.2f L %.2f,%.2f L %.2f,%.2f L %.2f,%.2f ", (i ? "L" : "M"),
      8 + ri * cos(c - e), 8 + ri * sin(c - e), 8 + ro * cos(c - h), 8 + ro * sin(c - h),
      8 + ro * cos(c + h), 8 + ro * sin(c + h), 8 + ri * cos(c + e), 8 + ri * sin(c + e)
  }
  print "Z" }')
glyph 16 16 "$g/7.png" "fill '$slate' stroke none path '$gear'" "fill '#f3f6fa' circle 8,8 8,10.4"
# 8: colour theme: half dark, half light
glyph 16 16 "$g/8.png" "fill '#f3f6fa' stroke none circle 8,8 8,14.5" \
  "fill '#1f2633' path 'M 8,1.5 A 6.5,6.5 0 0,0 8,14.5 Z'" \
  "fill none stroke '$slate' stroke-width 1.3 circle 8,8 8,14.5"
# 9, 10: zoom out, zoom in
glyph 16 16 "$g/9.png" "$(magnifier "")"
glyph 16 16 "$g/10.png" "$(magnifier "line 6.5,4.3 6.5,8.7")"

strip=()
for i in 0 1 2 3 4 5 6 7 8 9 10; do masked "$g/$i.png" "$g/m$i.png"; strip+=("$g/m$i.png"); done
convert "${strip[@]}" +append -type TrueColor BMP3:"$art/toolbar_caption.bmp"

# Status toolbar, 16 x 15: program page (info) and donate (heart).
glyph 16 15 "$g/s0.png" "fill '$blue' stroke none circle 8,7.5 8,14" \
  "fill white circle 8,4.2 8,5.5 roundrectangle 6.9,6.4 9.1,11.4 0.5,0.5"
glyph 16 15 "$g/s1.png" "fill '$red' stroke none" \
  "path 'M 8,14 L 2.2,8.2 C 0,6 0.6,1.8 4.2,1.6 C 5.9,1.5 7.2,2.5 8,3.9 C 8.8,2.5 10.1,1.5 11.8,1.6 C 15.4,1.8 16,6 13.8,8.2 Z'"
masked "$g/s0.png" "$g/ms0.png"; masked "$g/s1.png" "$g/ms1.png"
convert "$g/ms0.png" "$g/ms1.png" +append -type TrueColor BMP3:"$art/toolbar_status.bmp"
[ -n "${KEEP_PREVIEW:-}" ] && cp "$g"/*.png "$KEEP_PREVIEW"/ || true

# An empty archive: nothing but the 22-byte end-of-central-directory record.
{ printf 'PK\005\006'; head -c 18 /dev/zero; } >"$art/empty.zip"
