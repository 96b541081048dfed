#!/usr/bin/env bash
# Builds everything and runs every test; prints warnings, errors, the failed tests and a summary.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh
# The browser tests: emscripten and the wasm libraries, chromium, and playwright-core from npm.
JOBS=$jobs scripts/web_deps.sh >/dev/null
npm_ready
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
quiet_build build -j"$jobs"
headless
cd build && quiet_ctest -j"$jobs" "$@"
