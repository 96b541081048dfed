#!/usr/bin/env bash
# Plays scenarios/tour.scn (the menu, each step, eating, the puzzle; at 320 x 480) and
# scenarios/tour_tall.scn (the same at 1080 x 2340) and lays each run's shots out on one sheet, every shot with its name, for the
# README; then makes the contact sheet of every picture beside them.
# usage: tools/resgen/tour_pictures.sh [OUT_DIR] [TAVIMO]   (default docs/pictures, build/tavimo)
# needs: imagemagick (montage); a built game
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
for run in tour:320x480 tour_tall:1080x2340; do
  scenario="${run%%:*}" size="${run##*:}"
  (headless && "$GAME" --scenario "$ROOT/scenarios/$scenario.scn" \
    --out "$TMP/$size" > "$TMP/$size.log" 2>&1) || { cat "$TMP/$size.log" >&2; exit 1; }
  files=()
  for s in "${SHOTS[@]}"; do files+=("$TMP/$size/$s.png"); done
  # Both sheets show each shot 240 points wide, so that they compare at a glance.
  montage -label '%t' "${files[@]}" -font DejaVu-Sans -pointsize 14 -background '#D8D4CC' \
    -fill '#3A2A1A' -geometry '240x>+6+6' -tile 7x -depth 8 "$OUT/tour_$size.png"
  echo "tour_pictures: $OUT/tour_$size.png"
done
"$ROOT/tools/resgen/contact_sheet.sh" "$OUT/contact_sheet.png" 12
