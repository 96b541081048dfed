#!/usr/bin/env bash
# Makes one PNG showing every 1x picture of resources/ on a grid, each with
# its name, on a neutral checkered ground so transparency shows.
# usage: tools/resgen/contact_sheet.sh OUT.png [COLUMNS]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
OUT="${1:?usage: contact_sheet.sh OUT.png [COLUMNS]}"
COLS="${2:-10}"
case "$OUT" in /*) ;; *) OUT="$PWD/$OUT" ;; esac

cd "$ROOT/resources"
mapfile -t FILES < <(python3 -c '
import json
for im in json.load(open("manifest.json"))["images"]:
    print(im["path"])')
command -v montage >/dev/null || { echo "contact_sheet: needs imagemagick (montage)" >&2; exit 1; }
montage -label '%d/%f' "${FILES[@]}" \
  -font DejaVu-Sans -pointsize 9 -background '#D8D4CC' -fill '#3A2A1A' \
  -texture pattern:checkerboard \
  -geometry '150x150>+6+6' -tile "${COLS}x" -depth 8 "$OUT"
echo "contact sheet: $OUT (${#FILES[@]} pictures)"
