#!/usr/bin/env bash
# Draws the application icon (a white "Z" on a violet-to-sky rounded square) and writes
# the bundle icons and the hicolor theme icons of the Linux install under icons/. Run by
# hand after changing the drawing; the outputs are committed. Needs ImageMagick and python3.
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

size() { convert "$work/icon-1024.png" -filter Lanczos -resize "$1x$1" -strip "PNG32:$2"; }
for px in 16 32 48 64 128 256 512; do size "$px" "$work/icon-$px.png"; done

mkdir -p "$out"
# The installed program's icon, in every size of the hicolor theme drawn above.
for px in 16 32 48 64 128 256 512; do
  mkdir -p "$out/hicolor/${px}x${px}/apps"
  cp "$work/icon-$px.png" "$out/hicolor/${px}x${px}/apps/zarvo-ai.png"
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
