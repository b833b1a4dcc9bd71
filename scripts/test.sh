#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite through CTest
# (core, outside, shell and page tests all register there).
#
#   bash scripts/test.sh              the whole suite, in build/
#   bash scripts/test.sh --sanitize   the core, the program and every C++ test built with
#                                     AddressSanitizer + UndefinedBehaviorSanitizer, in
#                                     build-sanitize/ (no page, no desktop tests)
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=false
if [[ "${1:-}" == "--sanitize" ]]; then
  sanitize=true
  shift
fi

bash scripts/bootstrap.sh
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON

if $sanitize; then
  # -O1 -g1: the instrumented build takes a fraction of the time of -O2 -g and its reports
  # still name file and line.
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DZARVO_BUILD_UI=OFF -DZARVO_SANITIZE=ON -DZARVO_WERROR="$werror" "$@"
  cmake --build build-sanitize -j"$(nproc)"
  # Any report ends the process with a failure, so the test that caused it fails.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)" -LE 'desktop|ui|devservice|compat'
  exit
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVO_BUILD_UI=ON -DZARVO_WERROR="$werror" "$@"
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
