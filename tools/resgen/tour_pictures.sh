#!/usr/bin/env bash
# Plays scenarios/tour.scn (the menu, each step, eating, the puzzle) at the six screen shapes
# (320 x 480, 2:3, 3:4, 9:16, 9:20, 16:9) and scenarios/tour_tall.scn (the same at 1080 x 2340),
# and lays each run's shots out on one sheet, every shot with its name, for the README; then
# makes the contact sheet of every picture beside them. At another size the tour's taps on what
# stands against the top or bottom edge follow that edge, as tour_tall.scn's do.
# usage: tools/resgen/tour_pictures.sh [OUT_DIR] [TAVIMO]   (default docs/pictures, build/tavimo)
# needs: imagemagick (montage), python3; a built game
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
OUT="${1:-$ROOT/docs/pictures}"
GAME="${2:-$ROOT/build/tavimo}"
command -v montage >/dev/null || { echo "tour_pictures: needs imagemagick (montage)" >&2; exit 1; }
[[ -x "$GAME" ]] || { echo "tour_pictures: no game at $GAME (build it first)" >&2; exit 1; }
mkdir -p "$OUT"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
. "$ROOT/scripts/common.sh"

SHOTS=(menu step1_cob step1_done step2_stove step2_oil_in step2_cooking step2_done
       step3_plate step4_bar step4_sauces step4_decorated step5_banner step5_bitten puzzle)
# The tour at WIDTH x HEIGHT: edge taps moved by the screen's top edge (content y, zero or
# negative), the rows tests/scenes/resize_test.cpp names.
tour_at() {
  python3 - "$ROOT/scenarios/tour.scn" "$1" "$2" <<'PY'
import sys
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
scale = min(w / 320, h / 480)
origin = (480 - h / scale) / 2
top, bottom = {95, 235, 385}, {314, 445}
def num(v):
    t = ("%.3f" % v).rstrip("0").rstrip(".")
    return t
print("screen %d %d" % (w, h))
for line in open(path).read().splitlines():
    words = line.split()
    if len(words) == 3 and words[0] == "tap":
        x, y = float(words[1]), float(words[2])
        if y in top: line = "tap %s %s" % (num(x), num(y + origin))
        elif y in bottom: line = "tap %s %s" % (num(x), num(y - origin))
    print(line)
PY
}

for run in tour:320x480 tour:640x960 tour:768x1024 tour:1080x1920 tour:1080x2400 tour:1920x1080 tour_tall:1080x2340; do
  scenario="${run%%:*}" size="${run##*:}"
  file="$ROOT/scenarios/$scenario.scn"
  if [[ $scenario == tour && $size != 320x480 ]]; then
    file="$TMP/tour_$size.scn"
    tour_at "${size%x*}" "${size#*x}" > "$file"
  fi
  (headless && "$GAME" --scenario "$file" --out "$TMP/$size" > "$TMP/$size.log" 2>&1) || { cat "$TMP/$size.log" >&2; exit 1; }
  files=()
  for s in "${SHOTS[@]}"; do files+=("$TMP/$size/$s.png"); done
  # Every sheet shows each shot 240 points wide (a wide screen 240 high), so that they compare
  # at a glance.
  geometry='240x>+6+6'
  [[ ${size%x*} -gt ${size#*x} ]] && geometry='x240>+6+6'
  montage -label '%t' "${files[@]}" -font DejaVu-Sans -pointsize 14 -background '#D8D4CC' \
    -fill '#3A2A1A' -geometry "$geometry" -tile 7x -depth 8 "$OUT/tour_$size.png"
  echo "tour_pictures: $OUT/tour_$size.png"
done
"$ROOT/tools/resgen/contact_sheet.sh" "$OUT/contact_sheet.png" 12
