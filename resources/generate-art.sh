#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates Tarviq's artwork in this folder (resources/):
#   banner.jpg       main window banner, 365x66 baseline JPEG
#   acerca.jpg       About window banner, 250x60 baseline JPEG
#   glyphs/*.png     16x16 button glyphs, palette PNG with transparency
#   *@2x.*           the banners and glyphs at twice the size, for screens
#                    of device pixel ratio 2 (200 %)
#   icons/*.png      application icon rendered from icons/tarviq.svg
# icons/tarviq.svg is edited by hand; everything else is produced here.
#
# Needs (Debian): imagemagick, librsvg2-bin, fonts-dejavu-core, fonts-urw-base35.
# Usage: sh resources/generate-art.sh [PREVIEW.png]
#   With an argument, also writes a contact sheet of everything to PREVIEW.png.
set -eu

start=$(pwd)
cd "$(dirname "$0")"

FONT_BOLD=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
FONT_TEXT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
FONT_SCRIPT=/usr/share/fonts/opentype/urw-base35/Z003-MediumItalic.otf
for f in "$FONT_BOLD" "$FONT_TEXT" "$FONT_SCRIPT"; do
    [ -r "$f" ] || { echo "missing font: $f" >&2; exit 1; }
done
for tool in convert montage rsvg-convert; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# Baseline (non-progressive) 8-bit colour JPEG, no metadata. Used unquoted
# below, on purpose, so that it splits into separate options.
JPEG_OPTS="-strip -type TrueColor -interlace none -sampling-factor 2x2 -quality 90"

# --- Main window banner --------------------------------------------------
# A dark film strip (rows 0-51, navy to teal, perforations along both
# edges), a teal rule (rows 52-53) and a light band (rows 54-65). The
# program draws its black version label over the lower right corner, so
# that band stays plain. Drawn at scale S (1, or 2 for high-density
# screens): every measure below is in 1x pixels and multiplied by S.
banner() { # banner S OUTPUT
    S=$1 W=365 DARK=52
    holes=""
    x=6
    while [ "$x" -lt "$W" ]; do
        # A hole covers 1x pixels x..x+7 and rows 2..6 (and 45..49).
        holes="$holes roundrectangle $((x * S)),$((2 * S)) $(((x + 8) * S - 1)),$((7 * S - 1)) $S,$S"
        holes="$holes roundrectangle $((x * S)),$((45 * S)) $(((x + 8) * S - 1)),$((50 * S - 1)) $S,$S"
        x=$((x + 16))
    done
    # shellcheck disable=SC2086
    convert \
        \( -size $((DARK * S))x$((W * S)) gradient:'#0e2a5c-#0f7c82' -rotate -90 \) \
        \( -size $((W * S))x$((DARK * S)) gradient:'#ffffff-#c4c4c4' \) -compose multiply -composite \
        \( -size $((W * S))x$((DARK * S)) xc:none -fill 'rgba(255,255,255,0.16)' -draw "$holes" \) \
            -compose over -composite \
        \( -size $((W * S))x$((2 * S)) xc:'#37bdb6' \) -append \
        \( -size $((W * S))x$((12 * S)) gradient:'#f6f8f9-#e9eef1' \) -append \
        \( -size $((W * S))x$((66 * S)) xc:none -font "$FONT_BOLD" -pointsize $((38 * S)) -kerning $((5 * S)) \
            -fill 'rgba(0,0,0,0.75)' -annotate +$((20 * S))+$((41 * S)) TARVIQ -blur 0x$((2 * S)) \) \
            -compose over -composite \
        \( -size $((W * S))x$((66 * S)) xc:none -font "$FONT_BOLD" -pointsize $((38 * S)) -kerning $((5 * S)) \
            -fill white -annotate +$((18 * S))+$((39 * S)) TARVIQ \) -compose over -composite \
        \( -size $((W * S))x$((66 * S)) xc:none -font "$FONT_TEXT" -pointsize $((12 * S)) -kerning 0 \
            -fill '#c9f1ec' -gravity NorthEast \
            -annotate +$((16 * S))+$((12 * S)) 'Une vídeos MPEG' -annotate +$((16 * S))+$((27 * S)) 'y audios MP3' \) \
            -compose over -composite \
        $JPEG_OPTS "$2"
}
banner 1 banner.jpg
banner 2 banner@2x.jpg

# --- About window banner -------------------------------------------------
# Handwritten name on the dialog grey, between two hairlines that fade out.
# The dialog draws the picture from its top-left corner into a 241x50 area
# placed 5 left of and 8 above its client area, so only x 5-240, y 8-49
# show: the name keeps to x 74-170, y 10-49 (shadow included), centred on
# x 122, and the hairlines sit as far from it on either side. Measures in
# 1x pixels, multiplied by the scale S as for the main banner.
acerca() { # acerca S OUTPUT
    S=$1
    # Left hairline: opaque at its right end, next to the name; the right
    # one is its mirror image.
    convert -size $((44 * S))x$S xc:'#2a9a98' \( -size ${S}x$((44 * S)) gradient:white-black -rotate 90 \) \
        -alpha off -compose copy_opacity -composite "$TMP/line-left.png"
    convert "$TMP/line-left.png" -flop "$TMP/line-right.png"
    # shellcheck disable=SC2086
    convert -size $((250 * S))x$((60 * S)) xc:'#f0f0f0' -gravity NorthWest \
        "$TMP/line-left.png" -geometry +$((20 * S))+$((32 * S)) -compose over -composite \
        "$TMP/line-right.png" -geometry +$((181 * S))+$((32 * S)) -compose over -composite \
        \( -size $((250 * S))x$((60 * S)) xc:none -font "$FONT_SCRIPT" -pointsize $((42 * S)) \
            -fill 'rgba(0,40,60,0.35)' -annotate +$((73 * S))+$((10 * S)) Tarviq -blur 0x"$(awk "BEGIN { print 1.5 * $S }")" \) \
            -geometry +0+0 -compose over -composite \
        \( -size $((250 * S))x$((60 * S)) xc:none -font "$FONT_SCRIPT" -pointsize $((42 * S)) \
            -fill '#16407a' -annotate +$((71 * S))+$((8 * S)) Tarviq \) -compose over -composite \
        $JPEG_OPTS "$2"
}
acerca 1 acerca.jpg
acerca 2 acerca@2x.jpg

# --- Button glyphs -------------------------------------------------------
# Each glyph is pixel art: a palette (character, colour) and 16 rows of 16
# characters, "." being transparent. It is turned into an XPM image and
# written as an 8-bit palette PNG.
mkdir -p glyphs
glyph() { # glyph NAME < palette, "----", rows
    awk -v name="$1" '
        /^----$/ { art = 1; next }
        !art     { pal[++np] = $1 " c " $2; next }
                 { row[++nr] = $0
                   if (length($0) != 16) { print name ": row " nr " is not 16 wide" > "/dev/stderr"; bad = 1 } }
        END {
            if (bad || nr != 16) { print name ": need 16 rows of 16" > "/dev/stderr"; exit 1 }
            print "/* XPM */"
            print "static char *" name "[] = {"
            printf "\"16 16 %d 1\",\n", np
            for (i = 1; i <= np; i++) printf "\"%s\",\n", pal[i]
            for (i = 1; i <= nr; i++) printf "\"%s\"%s\n", row[i], (i < nr ? "," : "")
            print "};"
        }' > "$TMP/$1.xpm"
    convert "$TMP/$1.xpm" -strip -define png:exclude-chunk=date,time PNG8:"glyphs/$1.png"
    # The 2x glyph: every pixel becomes four, and Scale2x (-magnify) rounds
    # the diagonals with colours of the glyph itself, so edges stay sharp.
    convert "glyphs/$1.png" -magnify -strip -define png:exclude-chunk=date,time PNG8:"glyphs/$1@2x.png"
}

# move up: chevron
glyph arriba <<'EOF'
. None
k #1b3d78
b #3a7bd5
h #a9caf3
----
................
................
................
.......kk.......
......khhk......
.....khbbhk.....
....khbbbbhk....
...khbbbbbbhk...
..khbbbkkbbbhk..
.khbbbk..kbbbhk.
.kbbbk....kbbbk.
.kbbk......kbbk.
.kkk........kkk.
................
................
................
EOF

# move down: chevron
glyph abajo <<'EOF'
. None
k #1b3d78
b #3a7bd5
h #a9caf3
----
................
................
................
.kkk........kkk.
.khhk......khhk.
.kbbhk....khbbk.
.kbbbhk..khbbbk.
..kbbbhkkhbbbk..
...kbbbhhbbbk...
....kbbbbbbk....
.....kbbbbk.....
......kbbk......
.......kk.......
................
................
................
EOF

# add files: open folder
glyph anyadir <<'EOF'
. None
k #7a5410
y #d9a21e
Y #f5c842
h #fde69a
----
................
................
................
..kkkk..........
.kyyyyk.........
.kyyyyykkkkkkk..
.kyyyyyyyyyyyk..
.kyyyyyyyyyyyk..
.kyyykkkkkkkkkkk
.kyykhhhhhhhhhk.
.kykYYYYYYYYYk..
.kkYYYYYYYYYk...
.kYYYYYYYYYk....
.kkkkkkkkkk.....
................
................
EOF

# remove: black cross
glyph eliminar <<'EOF'
. None
k #111111
----
................
................
..kk........kk..
..kkk......kkk..
...kkk....kkk...
....kkk..kkk....
.....kkkkkk.....
......kkkk......
......kkkk......
.....kkkkkk.....
....kkk..kkk....
...kkk....kkk...
..kkk......kkk..
..kk........kk..
................
................
EOF

# save: floppy disk
glyph guardar <<'EOF'
. None
k #1c2738
d #3c5e92
l #6a8cc2
s #c8ced8
m #5f6a7a
w #ffffff
g #aab3c3
----
................
.kkkkkkkkkkkkk..
.kldssssmmsdddk.
.kldssssmmsdddk.
.kldssssmmsdddk.
.kldsssssssdddk.
.kldddddddddddk.
.kldwwwwwwwwddk.
.kldwggggggwddk.
.kldwwwwwwwwddk.
.kldwggggggwddk.
.kldwwwwwwwwddk.
.kldwwwwwwwwddk.
.kldwwwwwwwwddk.
.kkkkkkkkkkkkkk.
................
EOF

# about: "i" sign
glyph acerca <<'EOF'
. None
k #17407f
l #6fa2ea
b #2f6fce
d #2358aa
w #ffffff
----
.....kkkkkk.....
...kkllllllkk...
..kllbbbbbbbbk..
.klbbbbwwbbbbbk.
.klbbbbwwbbbbbk.
klbbbbbbbbbbbbbk
klbbbbwwwbbbbbbk
kbbbbbbwwbbbbbbk
kbbbbbbwwbbbbbbk
kbbbbbbwwbbbbbbk
kbbbbbbwwbbbbbdk
.kbbbbbwwbbbbdk.
.kbbbbwwwwbbbdk.
..kbbbbbbbbddk..
...kkddddddkk...
.....kkkkkk.....
EOF

# quit: door with an arrow
glyph salir <<'EOF'
. None
k #3b2612
D #8a5525
d #b5763a
y #f4cf4a
G #175e22
g #2f9e43
l #7fd98e
----
................
.kkkkkkkk.......
.kDdddddk.......
.kDdddddk.G.....
.kDdddddk.GG....
.kDdddddk.GlG...
.kDdGGGGGGlllG..
.kDdGlllllllllG.
.kDdGgggggggggG.
.kDdGGGGGGgggG..
.kDdddddk.GgG...
.kDdddydk.GG....
.kDdddddk.G.....
.kDdddddk.......
.kkkkkkkk.......
................
EOF

# help: book with a question mark
glyph ayuda <<'EOF'
. None
k #1d2b55
B #203f80
b #3563b8
w #ffffff
----
................
..kkkkkkkkkkkk..
..kBbbbbbbbbbk..
..kBbbwwwwbbbk..
..kBbwwbbwwbbk..
..kBbbbbbwwbbk..
..kBbbbbwwbbbk..
..kBbbbwwbbbbk..
..kBbbbwwbbbbk..
..kBbbbbbbbbbk..
..kBbbbwwbbbbk..
..kBbbbbbbbbbk..
..kBkkkkkkkkkk..
..kBwwwwwwwwwk..
...kkkkkkkkkkk..
................
EOF

# --- Application icon ----------------------------------------------------
for size in 16 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" icons/tarviq.svg -o "icons/tarviq-$size.png"
done

# --- Optional contact sheet ----------------------------------------------
if [ $# -ge 1 ]; then
    sheet=$1
    case $sheet in /*) ;; *) sheet=$start/$sheet ;; esac
    for f in glyphs/arriba glyphs/abajo glyphs/anyadir glyphs/eliminar \
             glyphs/guardar glyphs/acerca glyphs/salir glyphs/ayuda; do
        convert "$f.png" -background '#f0f0f0' -flatten -scale 400% "$TMP/$(basename "$f")-x4.png"
    done
    montage "$TMP"/arriba-x4.png "$TMP"/abajo-x4.png "$TMP"/anyadir-x4.png \
        "$TMP"/eliminar-x4.png "$TMP"/guardar-x4.png "$TMP"/acerca-x4.png \
        "$TMP"/salir-x4.png "$TMP"/ayuda-x4.png \
        -tile 8x1 -geometry +6+6 -background '#f0f0f0' "$TMP/glyphs-x4.png"
    montage glyphs/arriba.png glyphs/abajo.png glyphs/anyadir.png glyphs/eliminar.png \
        glyphs/guardar.png glyphs/acerca.png glyphs/salir.png glyphs/ayuda.png \
        -tile 8x1 -geometry +6+6 -background '#f0f0f0' "$TMP/glyphs-x1.png"
    montage icons/tarviq-16.png icons/tarviq-32.png icons/tarviq-48.png \
        icons/tarviq-64.png icons/tarviq-128.png icons/tarviq-256.png \
        -tile 6x1 -geometry +8+8 -gravity South -background '#f0f0f0' "$TMP/icons.png"
    convert -background '#f0f0f0' -gravity West \
        banner.jpg acerca.jpg "$TMP/glyphs-x1.png" "$TMP/glyphs-x4.png" "$TMP/icons.png" \
        -gravity North -splice 0x10 -gravity West -append -bordercolor '#f0f0f0' -border 10 "$sheet"
fi
