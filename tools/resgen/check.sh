#!/usr/bin/env bash
# Fails when resources/ does not match what regenerate.sh makes from art/ and
# sound/: a picture or sound that differs, is missing, or is left over; then
# measures the shipped sounds' loudness (loudness.sh, with sox).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

"$ROOT/tools/resgen/regenerate.sh" "$TMP"

list() { (cd "$1" && find . -type f \( -name '*.png' -o -name '*.mp3' -o -name '*.ogg' \) | sort); }
status=0
if ! diff <(list "$TMP") <(list "$ROOT/resources") > "$TMP/.files"; then
  echo "resources/: files differ from the generated set (< generated only, > committed only):"
  cat "$TMP/.files"
  status=1
fi
while read -r f; do
  if [[ -f "$ROOT/resources/$f" ]] && ! cmp -s "$TMP/$f" "$ROOT/resources/$f"; then
    echo "resources/$f differs from its regenerated version"
    status=1
  fi
done < <(list "$TMP")
[[ $status == 0 ]] && echo "resources/ is up to date"
"$ROOT/tools/resgen/loudness.sh" "$ROOT/resources" || status=1
exit $status
