#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite through CTest
# (core, outside, shell and page tests all register there).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVO_BUILD_UI=ON -DZARVO_WERROR="$werror" "$@"
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
