#!/usr/bin/env bash
# Builds everything and runs every test; prints warnings, errors, the failed tests and a summary.
set -eu
cd "$(dirname "$0")/.."
. scripts/quiet.sh
jobs=${JOBS:-$(nproc)}
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
quiet_build build -j"$jobs"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cd build && quiet_ctest -j"$jobs" "$@"
