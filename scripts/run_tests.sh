#!/usr/bin/env bash
# Builds everything and runs every test; prints warnings, errors, the failed tests and a summary.
set -eu
cd "$(dirname "$0")/.."
. scripts/quiet.sh
jobs=${JOBS:-$(nproc)}
scripts/deps.sh
# The browser tests: emscripten and the wasm libraries, chromium, and playwright-core from npm
# (it drives Debian's chromium; it never downloads a browser).
JOBS=$jobs scripts/web_deps.sh >/dev/null
if [ ! -f node_modules/playwright-core/package.json ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
quiet_build build -j"$jobs"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cd build && quiet_ctest -j"$jobs" "$@"
