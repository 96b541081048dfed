#!/usr/bin/env bash
# Measures the shipped sound effects with sox and fails when they are not level:
#  - every effect (all of sfx/ but the music) is within TOLERANCE dB of the loudness target
#    of sound/synth.py: the RMS level of its span above -30 dBFS, decoded from its .mp3 and
#    from its .ogg;
#  - no effect peaks above PEAK_MAX dBFS once decoded (the codecs add to sharp peaks);
#  - the popping climax (a pop every 100 ms, the game's fastest, over the burning and boiling
#    loops at the sound table's volumes) peaks at CLIMAX_PEAK dBFS or lower.
#
# usage: tools/resgen/loudness.sh [RESOURCE_DIR]   (default: resources/)
# needs: sox, libsox-fmt-mp3
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
RES="${1:-$ROOT/resources}"
TARGET="$(sed -n 's/^TARGET_DB = \(.*\)$/\1/p' "$ROOT/sound/synth.py")"
GATE="$(sed -n 's/^GATE_DB = \(.*\)$/\1/p' "$ROOT/sound/synth.py")"
TOLERANCE=3
CLIMAX_PEAK=-2.5
PEAK_MAX=-1
command -v sox >/dev/null || { echo "loudness: missing sox" >&2; exit 1; }

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

# One value of `sox stats` ("RMS lev dB", "Pk lev dB") for a file after the effects given.
stat_of() {
  local key="$1" file="$2"
  shift 2
  sox "$file" -n "$@" stats 2>&1 | awk -v k="$key" 'index($0, k) == 1 { print $NF }'
}
span() { echo silence 1 0.001 "${GATE}d" reverse silence 1 0.001 "${GATE}d" reverse; }

status=0
lo=1000
hi=-1000
for file in "$RES"/sfx/*.mp3 "$RES"/sfx/*.ogg; do
  name="$(basename "$file")"
  [[ "$name" == bg_music.* ]] && continue
  # shellcheck disable=SC2046
  level="$(stat_of "RMS lev dB" "$file" $(span))"
  verdict="$(awk -v l="$level" -v t="$TARGET" -v tol="$TOLERANCE" 'BEGIN { d = l - t; print (d <= tol && d >= -tol) ? "ok" : "off" }')"
  lo="$(awk -v a="$lo" -v b="$level" 'BEGIN { print (b < a) ? b : a }')"
  hi="$(awk -v a="$hi" -v b="$level" 'BEGIN { print (b > a) ? b : a }')"
  if [[ "$verdict" != ok ]]; then
    echo "loudness: $name is at $level dB, more than $TOLERANCE dB from $TARGET"
    status=1
  fi
  peak="$(stat_of "Pk lev dB" "$file")"
  if awk -v p="$peak" -v m="$PEAK_MAX" 'BEGIN { exit !(p > m) }'; then
    echo "loudness: $name peaks at $peak dBFS, above $PEAK_MAX"
    status=1
  fi
done
echo "loudness: effects from $lo to $hi dB (target $TARGET +-$TOLERANCE)"

# The climax: 3 s of the loops under 30 pops taken in turn, each padded to 100 ms.
pops=()
for i in $(seq 0 29); do
  k=$(((i * 7 % 3) + 1))
  sox "$RES/sfx/popcorn_pop$k.mp3" -r 44100 -c 1 "$TMP/padded.wav" pad 0 0.2
  sox "$TMP/padded.wav" "$TMP/pop$i.wav" trim 0 0.1
  pops+=("$TMP/pop$i.wav")
done
sox "${pops[@]}" "$TMP/pops.wav"
sox "$RES/sfx/fire_burning.mp3" -r 44100 -c 1 "$TMP/fire.wav" repeat 1 trim 0 3
sox "$RES/sfx/boil_slow.mp3" -r 44100 -c 1 "$TMP/boil.wav" repeat 1 trim 0 3
sox -m -v 1 "$TMP/pops.wav" -v 0.5 "$TMP/fire.wav" -v 0.7 "$TMP/boil.wav" "$TMP/climax.wav"
peak="$(stat_of "Pk lev dB" "$TMP/climax.wav")"
if awk -v p="$peak" -v c="$CLIMAX_PEAK" 'BEGIN { exit !(p > c) }'; then
  echo "loudness: the popping climax peaks at $peak dBFS, above $CLIMAX_PEAK"
  status=1
else
  echo "loudness: the popping climax peaks at $peak dBFS (at most $CLIMAX_PEAK)"
fi
exit $status
