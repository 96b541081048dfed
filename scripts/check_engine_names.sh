#!/usr/bin/env bash
# The engine names no game: every name it writes comes from the game (eng::Identity). Fails,
# listing the lines, when a file under engine/ names this game or its maker.
set -eu
cd "$(dirname "$0")/.."
if grep -rniE 'tavimo|mirovak' engine/; then
  echo "engine/ names the game or its maker (above): take the name from eng::identity()" >&2
  exit 1
fi
