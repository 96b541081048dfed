#!/usr/bin/env bash
# Builds (JOBS compile jobs, default every core) and runs the benchmarks, then prints one table:
# a row per comparison, its ratio against a bare-library baseline measured side by side in the
# same run (A B A B, medians), and the absolute figures. Progress goes to stderr. Measurements
# only: no figure fails the run. Arguments go to the benchmark program (--benchmark_filter=...).
# An optimised build of its own (build-release/), so that it never rebuilds the tests' build/.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j"$jobs" --target tavimo_bench >/dev/null
headless
build-release/tavimo_bench "$@"
# The browser build's download size and start-up ratio, where its tools are installed
# (scripts/run_tests.sh installs them).
if command -v emcc >/dev/null 2>&1 && command -v chromium >/dev/null 2>&1; then
  scripts/bench_web.sh
fi
