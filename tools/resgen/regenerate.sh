#!/usr/bin/env bash
# Regenerates every picture and sound of resources/ from its source:
#   art/<path>.svg        -> resources/<path>.png (1x) and <path>-hd.png (2x)
#   sound/sfx/<name>.py   -> resources/sfx/<name>.mp3 and .ogg
# Sizes come from resources/manifest.json (points; 1x pixels = points).
# The output is byte-for-byte reproducible: rsvg-convert writes no time
# stamps, the synthesiser is seeded, lame runs without replay-gain analysis
# and oggenc with a fixed stream serial.
#
# usage: tools/resgen/regenerate.sh [OUT_DIR]   (default: resources/)
#        ONLY=images|sounds tools/resgen/regenerate.sh [OUT_DIR]
#        JOBS=N limits the conversions run at once (default every core)
# needs: rsvg-convert (librsvg2-bin), fonts-comfortaa, python3, lame, vorbis-tools
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
OUT="${1:-$ROOT/resources}"
MANIFEST="$ROOT/resources/manifest.json"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 4)}"
mkdir -p "$OUT"

for tool in rsvg-convert python3 lame oggenc; do
  command -v "$tool" >/dev/null || { echo "regenerate: missing $tool" >&2; exit 1; }
done
# grep reads fc-list to the end: with -q it would stop at the first match, fc-list would die of
# SIGPIPE, and pipefail would turn the hit into a miss.
fc-list 2>/dev/null | grep -i "comfortaa.*bold" >/dev/null || echo "regenerate: warning: Comfortaa Bold not found; text will differ" >&2

if [[ "${ONLY:-images}" != sounds ]]; then
  # one line per output: svg, png, width, height (1x rounds half up, -hd doubles)
  python3 - "$MANIFEST" "$ROOT/art" "$OUT" > "$OUT/.raster-jobs" <<'PY'
import json, math, sys
manifest, art, out = sys.argv[1:]
for im in json.load(open(manifest))["images"]:
    p, w, h = im["path"], im["width"], im["height"]
    svg = "%s/%s.svg" % (art, p[:-4])
    one = lambda v: int(math.floor(v + 0.5))
    print(svg, "%s/%s" % (out, p), one(w), one(h))
    print(svg, "%s/%s-hd.png" % (out, p[:-4]), one(2 * w), one(2 * h))
PY
  cut -d' ' -f2 "$OUT/.raster-jobs" | xargs -n1 dirname | sort -u | xargs mkdir -p
  xargs -P "$JOBS" -L1 sh -c 'rsvg-convert -w "$3" -h "$4" "$1" -o "$2"' _ < "$OUT/.raster-jobs"
  rm -f "$OUT/.raster-jobs"
fi

if [[ "${ONLY:-sounds}" != images ]]; then
  WAV="$(mktemp -d)"
  trap 'rm -rf "$WAV"' EXIT
  mkdir -p "$OUT/sfx"
  ls "$ROOT/sound/sfx/"*.py | xargs -n1 basename | sed 's/\.py$//' |
    xargs -P "$JOBS" -n4 python3 "$ROOT/sound/render.py" "$WAV"
  for wav in "$WAV"/*.wav; do
    name="$(basename "$wav" .wav)"
    rate=96; [[ "$name" == bg_music ]] && rate=128
    echo "lame --quiet --noreplaygain -m m -b $rate '$wav' '$OUT/sfx/$name.mp3'"
    echo "oggenc -Q -s 1 -q 4 -o '$OUT/sfx/$name.ogg' '$wav'"
  done | xargs -P "$JOBS" -I{} sh -c '{}'
fi
