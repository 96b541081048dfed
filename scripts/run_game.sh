#!/usr/bin/env bash
# Builds the game (JOBS compile jobs, default every core) and runs it: a window where a display
# exists, else the demo scenario headless.
# A DISPLAY that names no running server is caught by the game itself: SDL would settle on its
# offscreen driver there, so the game plays the demo headless instead and says where it wrote it.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target tavimo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/tavimo "$@"
else
  out=build/demo_out
  build/tavimo --scenario scenarios/demo.scn --out "$out" "$@"
  echo "No display: ran the demo scenario headless; screenshots and dumps are in $out"
fi
