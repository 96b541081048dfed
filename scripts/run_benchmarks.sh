#!/usr/bin/env bash
# Builds (JOBS compile jobs, default every core) and runs the benchmarks (ratios against raw
# library loops in the same run).
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"${JOBS:-$(nproc)}" --target tavimo_bench
SDL_VIDEODRIVER=offscreen build/tavimo_bench "$@"
# The browser build's download size and start-up ratio, where its tools are installed
# (scripts/run_tests.sh installs them).
if command -v emcc >/dev/null 2>&1 && command -v chromium >/dev/null 2>&1; then
  scripts/bench_web.sh
fi
