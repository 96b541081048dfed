#!/usr/bin/env bash
# Draws the desktop icons from the game's own title logo: its popcorn box without the lettering
# (unreadable at icon sizes) and the stars beside it, on a square canvas, as SVG and as PNG at the hicolor theme's sizes.
# The browser page's icons come from the same square: 192 and 512 px, and a maskable 512 px one
# whose box sits inside the middle 80 % (what a launcher's mask keeps) on the menu's sky colour.
# Needs rsvg-convert (librsvg2-bin, as tools/resgen does). Writes packaging/icons/ and web/icons/.
set -eu
cd "$(dirname "$0")/.."
id=com.mirovak.tavimo
out=packaging/icons/hicolor
rm -rf "$out"
mkdir -p "$out/scalable/apps"
svg="$out/scalable/apps/$id.svg"
# The lettering is the one rotated group; the box on its light disc (centre 80, 98, radius 50) fills the square 29..131, 47..149.
sed -e '0,/<svg[^>]*>/s//<svg xmlns="http:\/\/www.w3.org\/2000\/svg" width="102" height="102" viewBox="29 47 102 102">/' \
    -e '/<g transform="rotate(-6 [0-9 ]*)">/,/<\/g>/d' \
    -e '/<polygon /d' \
    -e '/<!-- title logo -->/d' art/menu/logo.svg > "$svg"
grep -q "<text" "$svg" && { echo "make_icons.sh: lettering left in $svg" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "$out/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$out/${size}x${size}/apps/$id.png"
done

web=web/icons
mkdir -p "$web"
rsvg-convert -w 192 -h 192 "$svg" -o "$web/icon-192.png"
rsvg-convert -w 512 -h 512 "$svg" -o "$web/icon-512.png"
# The disc in a 136-point square, centred: it stays inside the safe circle.
sed -e '0,/<svg[^>]*>/s//<svg xmlns="http:\/\/www.w3.org\/2000\/svg" width="136" height="136" viewBox="12 30 136 136"><rect x="12" y="30" width="136" height="136" fill="#8CD7F8"\/>/' \
  "$svg" | rsvg-convert -w 512 -h 512 -o "$web/icon-maskable-512.png"
