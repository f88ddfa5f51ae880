#!/usr/bin/env bash
# Draws the window's artwork into resources/artwork: the background and the three bullets at
# 1x and 2x, and the icon; and the icon at the desktop's usual sizes into resources/icons. Needs ImageMagick
# and the Liberation fonts. Rerun it after changing the look.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources/artwork"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

font_bold=$(fc-match -f '%{file}' 'Liberation Sans:bold')
sage='#598771'
# Baseline JPEG, three components, no chroma subsampling.
jpeg=(-strip -interlace none -sampling-factor 1x1,1x1,1x1 -colorspace sRGB -type TrueColor -quality 92)

# The window's pictures at a scale of 1 or 2, the second as NAME@2x.jpg for screens of twice
# the density. A point (x, y) of the 1x drawing lies at (s x + (s - 1) / 2, ...) in the
# drawing at scale s, so the two stay aligned pixel for pixel; lengths, widths and blurs scale
# by s.
draw_window() { # scale, suffix
    local s=$1 at=$2
    p() { awk -v s="$s" 'BEGIN { for (i = 1; i < ARGC; i++) printf "%s%g", (i > 1 ? "," : ""), ARGV[i] * s + (s - 1) / 2 }' "$@"; }
    l() { awk -v s="$s" -v v="$1" 'BEGIN { printf "%g", v * s }'; }
    rr() { echo "roundrectangle $(p "$1" "$2") $(p "$3" "$4") $(l "$5"),$(l "$5")"; }
    local w=$((328 * s)) h=$((354 * s))

    # Slate face: dark blue-grey with a fine grain and a soft light from the top left.
    convert -size ${w}x${h} xc:'#2a3037' -seed 11 -attenuate 0.35 +noise Gaussian \
        -blur 0x"$(l 0.6)" \( -size ${w}x${h} radial-gradient:'#ffffff'-'#000000' -roll -$((90 * s))-$((110 * s)) \) \
        -compose SoftLight -composite "$work/slate.png"

    # The two rounded panels (in pixels, as the window's outline places them), and a sage chip
    # behind the "Options" row like the option buttons' own, so its dark text reads.
    convert -size ${w}x${h} xc:none \
        -fill '#1b1f24' -stroke '#0c0e10' -strokewidth $((2 * s)) -draw "$(rr 20 4 317 89 14)" \
        -fill none -stroke '#8a939c' -strokewidth "$s" -draw "$(rr 22 6 315 87 12)" \
        -fill '#20262c' -stroke "$sage" -strokewidth $((4 * s)) -draw "$(rr 26 98 308 338 14)" \
        -fill none -stroke '#9cc2ae' -strokewidth "$s" -draw "$(rr 29 101 305 335 11)" \
        -fill none -stroke '#2f4a3d' -strokewidth "$s" -draw "$(rr 31 103 303 333 10)" \
        -fill "$sage" -stroke none -draw "$(rr 31 239 101 257 3)" \
        "$work/panels.png"

    # Title lettering: brushed-metal gradient with a bevel from its own outline.
    local tw=$((300 * s)) th=$((80 * s))
    convert -size ${tw}x${th} xc:none -font "$font_bold" -pointsize $((48 * s)) -gravity center \
        -fill white -annotate +0+$((2 * s)) 'TARNWICK' "$work/title-mask.png"
    convert "$work/title-mask.png" -alpha extract -blur 0x"$(l 1.5)" -shade 120x35 -normalize \
        -level 10%,95% "$work/title-shade.png"
    convert -size ${tw}x${th} gradient:'#f4f6f8'-'#5d646c' \( -size ${tw}x${th} gradient:'#00000000'-'#ffffff40' -flip \) \
        -composite "$work/title-metal.png"
    convert "$work/title-metal.png" "$work/title-shade.png" -compose Overlay -composite \
        "$work/title-mask.png" -compose CopyOpacity -composite "$work/title.png"
    convert "$work/title-mask.png" -background black -shadow 80x$((2 * s))+$((3 * s))+$((3 * s)) "$work/title-shadow.png"

    # Small caption under the title and a soft rule above the status lines.
    convert "$work/slate.png" "$work/panels.png" -composite \
        "$work/title-shadow.png" -geometry +$((17 * s))+$((5 * s)) -composite \
        "$work/title.png" -geometry +$((19 * s))+$((2 * s)) -composite \
        -font "$font_bold" -pointsize $((9 * s)) -fill "$sage" -gravity north -annotate +0+$((74 * s)) 'MAP  COMPANION' \
        -gravity northwest -fill none -stroke '#3c5a4b' -strokewidth "$s" \
        -draw "line $(p 36 266) $(p 296 266)" \
        "${jpeg[@]}" "$out/background$at.jpg"

    # Bullets: 17 x 17 discs lit from the top left on the panel's sage.
    bullet() { # name, rim, body, light
        local b=$((17 * s))
        convert -size $((30 * s))x$((30 * s)) radial-gradient:"$4"-"$3" -crop ${b}x${b}+$((9 * s))+$((9 * s)) +repage \
            \( -size ${b}x${b} xc:black -fill white -draw "circle $(p 8 8) $(p 8 1)" \) \
            -alpha off -compose CopyOpacity -composite "$work/disc-$1.png"
        convert -size ${b}x${b} xc:"$sage" "$work/disc-$1.png" -compose over -composite \
            -fill none -stroke "$2" -strokewidth "$s" -draw "circle $(p 8 8) $(p 8 1)" \
            "${jpeg[@]}" "$out/bullet-$1$at.jpg"
    }
    bullet normal '#5a6168' '#4a5057' '#a7afb7'
    bullet hover '#c87a14' '#b86a10' '#ffe2a0'
    bullet selected '#2f9a3c' '#1f8f2e' '#d8ffd0'
}
draw_window 1 ""
draw_window 2 "@2x"

# Icon: the selected bullet, larger, on the slate.
convert -size 52x52 radial-gradient:'#d8ffd0'-'#1f8f2e' -crop 32x32+14+14 +repage \
    \( -size 32x32 xc:black -fill white -draw 'circle 15.5,15.5 15.5,3' \) \
    -alpha off -compose CopyOpacity -composite "$work/icon-disc.png"
convert -size 32x32 xc:'#2a3037' "$work/icon-disc.png" -compose over -composite \
    -fill none -stroke '#0c0e10' -strokewidth 1 -draw 'circle 15.5,15.5 15.5,3' \
    -alpha off -type TrueColor "$work/icon.png"
# The desktop's icon themes take PNG: the same image for the installed icon.
cp "$work/icon.png" "$out/tarnwick.png"
# One 32 x 32 image at 24 bits per pixel: written by hand, since ImageMagick adds alpha.
convert "$work/icon.png" -depth 8 rgb:"$work/icon.rgb"
python3 - "$work/icon.rgb" "$out/tarnwick.ico" <<'PY'
import struct, sys
rgb = open(sys.argv[1], 'rb').read()
size = 32
rows = [rgb[y * size * 3:(y + 1) * size * 3] for y in range(size)]
bgr = b''.join(b''.join(bytes((row[x * 3 + 2], row[x * 3 + 1], row[x * 3])) for x in range(size))
               for row in reversed(rows))
mask = bytes(4 * size)  # every pixel opaque
header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 24, 0, len(bgr) + len(mask), 0, 0, 0, 0)
image = header + bgr + mask
with open(sys.argv[2], 'wb') as f:
    f.write(struct.pack('<HHH', 0, 1, 1))
    f.write(struct.pack('<BBBBHHII', size, size, 0, 0, 1, 24, len(image), 6 + 16))
    f.write(image)
PY

# The icon theme's sizes, each drawn at its own size: the selected bullet on the slate.
icons="$(dirname "$out")/icons/hicolor"
for size in 16 24 32 48 64 128 256; do
    mkdir -p "$icons/${size}x${size}/apps"
    python3 - "$size" > "$work/icon-geometry" <<'PY'
import sys
s = int(sys.argv[1])
c = (s - 1) / 2
print(round(s * 52 / 32), round(s * 14 / 32), f"{c:g}", f"{c - s * 12.5 / 32:g}", max(1, round(s / 32)))
PY
    read -r gradient offset centre edge stroke < "$work/icon-geometry"
    convert -size "${gradient}x${gradient}" radial-gradient:'#d8ffd0'-'#1f8f2e' \
        -crop "${size}x${size}+${offset}+${offset}" +repage \
        \( -size "${size}x${size}" xc:black -fill white -draw "circle $centre,$centre $centre,$edge" \) \
        -alpha off -compose CopyOpacity -composite "$work/icon-disc-$size.png"
    convert -size "${size}x${size}" xc:'#2a3037' "$work/icon-disc-$size.png" -compose over -composite \
        -fill none -stroke '#0c0e10' -strokewidth "$stroke" -draw "circle $centre,$centre $centre,$edge" \
        -strip -alpha off -type TrueColor "$icons/${size}x${size}/apps/tarnwick.png"
done

ls -l "$out"
