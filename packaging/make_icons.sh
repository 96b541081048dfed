#!/usr/bin/env bash
# Draws the desktop icons from the game's own title logo: its popcorn box without the lettering
# (unreadable at icon sizes), on a square canvas, as SVG and as PNG at the hicolor theme's sizes.
# Needs rsvg-convert (librsvg2-bin, as tools/resgen does). Writes packaging/icons/.
set -eu
cd "$(dirname "$0")/.."
id=com.mirovak.tavimo
out=packaging/icons/hicolor
rm -rf "$out"
mkdir -p "$out/scalable/apps"
svg="$out/scalable/apps/$id.svg"
# The lettering is the one rotated group; the box and its popcorn fill the square 29..125, 16..112.
sed -e '0,/<svg[^>]*>/s//<svg xmlns="http:\/\/www.w3.org\/2000\/svg" width="96" height="96" viewBox="29 16 96 96">/' \
    -e '/<g transform="rotate(-6 77 118)">/,/<\/g>/d' \
    -e '/<!-- title logo -->/d' art/menu/logo.svg > "$svg"
grep -q "<text" "$svg" && { echo "make_icons.sh: lettering left in $svg" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "$out/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$out/${size}x${size}/apps/$id.png"
done
