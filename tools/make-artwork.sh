#!/usr/bin/env bash
# Draws the window's artwork into resources/artwork: the background, the three bullets and
# the icon; and the icon at the desktop's usual sizes into resources/icons. Needs ImageMagick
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

# Slate face: dark blue-grey with a fine grain and a soft light from the top left.
convert -size 328x354 xc:'#2a3037' -seed 11 -attenuate 0.35 +noise Gaussian \
    -blur 0x0.6 \( -size 328x354 radial-gradient:'#ffffff'-'#000000' -roll -90-110 \) \
    -compose SoftLight -composite "$work/slate.png"

# The two rounded panels (in pixels, as the window's outline places them), and a sage chip
# behind the "Options" row like the option buttons' own, so its dark text reads.
convert -size 328x354 xc:none \
    -fill '#1b1f24' -stroke '#0c0e10' -strokewidth 2 -draw 'roundrectangle 20,4 317,89 14,14' \
    -fill none -stroke '#8a939c' -strokewidth 1 -draw 'roundrectangle 22,6 315,87 12,12' \
    -fill '#20262c' -stroke "$sage" -strokewidth 4 -draw 'roundrectangle 26,98 308,338 14,14' \
    -fill none -stroke '#9cc2ae' -strokewidth 1 -draw 'roundrectangle 29,101 305,335 11,11' \
    -fill none -stroke '#2f4a3d' -strokewidth 1 -draw 'roundrectangle 31,103 303,333 10,10' \
    -fill "$sage" -stroke none -draw 'roundrectangle 31,239 101,257 3,3' \
    "$work/panels.png"

# Title lettering: brushed-metal gradient with a bevel from its own outline.
convert -size 300x80 xc:none -font "$font_bold" -pointsize 48 -gravity center \
    -fill white -annotate +0+2 'TARNWICK' "$work/title-mask.png"
convert "$work/title-mask.png" -alpha extract -blur 0x1.5 -shade 120x35 -normalize \
    -level 10%,95% "$work/title-shade.png"
convert -size 300x80 gradient:'#f4f6f8'-'#5d646c' \( -size 300x80 gradient:'#00000000'-'#ffffff40' -flip \) \
    -composite "$work/title-metal.png"
convert "$work/title-metal.png" "$work/title-shade.png" -compose Overlay -composite \
    "$work/title-mask.png" -compose CopyOpacity -composite "$work/title.png"
convert "$work/title-mask.png" -background black -shadow 80x2+3+3 "$work/title-shadow.png"

# Small caption under the title and a soft rule above the status lines.
convert "$work/slate.png" "$work/panels.png" -composite \
    "$work/title-shadow.png" -geometry +17+5 -composite \
    "$work/title.png" -geometry +19+2 -composite \
    -font "$font_bold" -pointsize 9 -fill "$sage" -gravity north -annotate +0+74 'MAP  COMPANION' \
    -gravity northwest -fill none -stroke '#3c5a4b' -strokewidth 1 \
    -draw 'line 36,266 296,266' \
    "${jpeg[@]}" "$out/background.jpg"

# Bullets: 17 x 17 discs lit from the top left on the panel's sage.
bullet() { # name, rim, body, light
    convert -size 30x30 radial-gradient:"$4"-"$3" -crop 17x17+9+9 +repage \
        \( -size 17x17 xc:black -fill white -draw 'circle 8,8 8,1' \) \
        -alpha off -compose CopyOpacity -composite "$work/disc-$1.png"
    convert -size 17x17 xc:"$sage" "$work/disc-$1.png" -compose over -composite \
        -fill none -stroke "$2" -strokewidth 1 -draw 'circle 8,8 8,1' \
        "${jpeg[@]}" "$out/bullet-$1.jpg"
}
bullet normal '#5a6168' '#4a5057' '#a7afb7'
bullet hover '#c87a14' '#b86a10' '#ffe2a0'
bullet selected '#2f9a3c' '#1f8f2e' '#d8ffd0'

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
