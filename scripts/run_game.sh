#!/usr/bin/env bash
# Builds the game (JOBS compile jobs, default every core) and runs it: a window where a display
# exists, else the demo scenario headless.
# A DISPLAY that names no running server is caught by the game itself: SDL would settle on its
# offscreen driver there, so the game plays the demo headless instead and says where it wrote it.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
root_first scripts/deps.sh
# The installs' and the build's whole output goes to a log named at the end; a line a phase here.
mkdir -p build
log=build/run_game.log
: >"$log"
logged() { "$@" >>"$log" 2>&1 || { tail -30 "$log" >&2; echo "failed; the whole log: $log" >&2; exit 1; }; }
phase "Debian packages: installs what is missing (a few minutes on a fresh machine)"
logged scripts/deps.sh
phase "building the game (a few minutes the first time)"
logged cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
logged cmake --build build -j"$jobs" --target tavimo
grep -E "warning:" "$log" >&2 || true
echo "the whole install and build log: $log" >&2
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/tavimo "$@"
else
  out=build/demo_out
  build/tavimo --scenario scenarios/demo.scn --out "$out" "$@"
  echo "No display: ran the demo scenario headless; screenshots and dumps are in $out"
fi
