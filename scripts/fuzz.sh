#!/usr/bin/env bash
# Builds the fuzz targets (clang 16, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs each for SECONDS (default 60), one after the other, starting
# from the seeds in fuzz/corpus/<target>/ plus what earlier runs found. Not part of the
# test command. A crash is saved as build-fuzz/artifacts/<target>/crash-*; turn it into a
# test case beside the code it breaks.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
#   FUZZ_RUNS=10000000 bash scripts/fuzz.sh 1800 TARGET   ends at that many executions too
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true

bash scripts/bootstrap.sh scripts/debian-packages/extra/fuzz.txt
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVO_BUILD_UI=OFF -DZARVO_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_CXX_FLAGS="-stdlib=libc++" >/dev/null
cmake --build build-fuzz --target zarvo_fuzz_targets -j"$(nproc)"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

status=0
for target in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$target"
  artifacts="build-fuzz/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  echo "== $target: ${seconds}s"
  # Keep only the summary lines: the final stats and any crash report.
  if ! "build-fuzz/fuzz/$target" "$corpus" "fuzz/corpus/$target" -max_total_time="$seconds" -runs="${FUZZ_RUNS:--1}" \
      -artifact_prefix="$artifacts/" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 2>"build-fuzz/$target.log"; then
    status=1
    echo "!! $target found a failing input; see build-fuzz/$target.log and $artifacts/"
  fi
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb|.*cov: )' "build-fuzz/$target.log" | tail -3
done
exit "$status"
