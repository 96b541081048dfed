# Sourced by the test scripts: a build and a ctest run that print what went wrong and a summary,
# not a line per compiled file and per passed test. Exit codes are those of cmake and ctest.

# cmake --build DIR [args]: warnings and errors only (also of a re-run of cmake it sets off).
quiet_build() {
  local dir=$1
  shift
  set -o pipefail
  cmake --build "$dir" "$@" 2>&1 | sed -E \
    -e '/^\[ *[0-9]+%\] /d' \
    -e '/^Consolidate compiler generated dependencies of target /d' \
    -e '/^-- (Configuring done|Generating done|Build files have been written to: )/d'
}

# ctest [args] in the current folder: the failures with their output, then ctest's summary.
quiet_ctest() {
  set -o pipefail
  ctest --output-on-failure "$@" 2>&1 | sed -E \
    -e '/^ *Start +[0-9]+: /d' \
    -e '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$/d'
}
