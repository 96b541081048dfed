#!/usr/bin/env bash
# Builds everything and runs every test; prints warnings, errors, the failed tests and a summary.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
root_first scripts/deps.sh scripts/web_deps.sh
phase "Debian packages: installs what is missing (a few minutes on a fresh machine, else a second)"
scripts/deps.sh
# The browser tests: emscripten and the wasm libraries, chromium, and playwright-core from npm.
phase "browser tools and libraries: built once into ~/.cache/tavimo (about 7 minutes the first time)"
JOBS=$jobs scripts/web_deps.sh >/dev/null
npm_ready
phase "building the game, its tests and the page (about 10 minutes the first time with JOBS=3)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
quiet_build build -j"$jobs"
headless
phase "running the tests (a few minutes)"
cd build && quiet_ctest -j"$jobs" "$@"
