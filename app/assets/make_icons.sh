#!/usr/bin/env bash
# Draws the application icon (a white "Z" on a violet-to-sky rounded square) and writes
# the bundle icons and the hicolor theme icons of the Linux install under icons/, and the
# tray's quota levels in the panel sizes of the theme under icons/tray/: an amber badge
# (low), a red badge with a bar (critical) and a grey icon (used up or signed out). Run by hand after changing the drawing; the
# outputs are committed. Needs ImageMagick and python3.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=icons
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Everything is drawn once at 1024 px and scaled down.
convert -size 1024x1024 -define gradient:angle=135 gradient:'#6a5cff-#2fb8ff' \
  \( -size 1024x1024 xc:none -fill white -draw "roundrectangle 72,72 952,952 210,210" \) \
  -compose DstIn -composite \
  -fill white -stroke white -strokewidth 26 -draw "stroke-linejoin round polygon \
     318,300 706,300 706,392 452,634 706,634 706,724 318,724 318,632 572,390 318,390" \
  "$work/icon-1024.png"

# The level badges sit on the lower right corner, large enough to read at 16 px.
badge() {
  convert "$work/icon-1024.png" -fill white -draw "circle 760,760 760,500" \
    -fill "$1" -draw "circle 760,760 760,540" "${@:3}" "$work/$2-1024.png"
}
badge '#f5a623' low
badge '#e5243b' critical -fill white -draw "roundrectangle 650,725 870,795 30,30"
convert "$work/icon-1024.png" -modulate 105,0 "$work/empty-1024.png"

size() { convert "$work/$3-1024.png" -filter Lanczos -resize "$1x$1" -strip "PNG32:$2"; }
for px in 16 32 48 64 128 256 512; do size "$px" "$work/icon-$px.png" icon; done

mkdir -p "$out"
# The installed program's icon, in every size of the hicolor theme drawn above.
for px in 16 32 48 64 128 256 512; do
  mkdir -p "$out/hicolor/${px}x${px}/apps"
  cp "$work/icon-$px.png" "$out/hicolor/${px}x${px}/apps/zarvo-ai.png"
done
# The tray's levels, embedded in the executable; the normal level is the icon itself.
mkdir -p "$out/tray"
for px in 16 22 24 32 48 64; do
  for level in low critical empty; do size "$px" "$out/tray/zarvo-ai-$level-$px.png" "$level"; done
done
cp "$work/icon-32.png" "$out/32x32.png"
cp "$work/icon-128.png" "$out/128x128.png"
cp "$work/icon-256.png" "$out/128x128@2x.png"
convert "$work/icon-16.png" "$work/icon-32.png" "$work/icon-48.png" "$work/icon-64.png" \
  "$work/icon-256.png" "$out/icon.ico"

# An .icns file is a list of (type, big-endian length, PNG) entries after an 'icns' header.
python3 - "$work" "$out/icon.icns" <<'PY'
import struct, sys
work, target = sys.argv[1], sys.argv[2]
entries = [(b"icp4", 16), (b"icp5", 32), (b"icp6", 64), (b"ic07", 128), (b"ic08", 256), (b"ic09", 512)]
body = b""
for kind, px in entries:
    with open(f"{work}/icon-{px}.png", "rb") as f:
        png = f.read()
    body += kind + struct.pack(">I", len(png) + 8) + png
with open(target, "wb") as f:
    f.write(b"icns" + struct.pack(">I", len(body) + 8) + body)
PY
echo "icons written to $out/"
