#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, ASan, UBSan) into
# build-fuzz/ and runs each of them for a while.
#
#   ./scripts/fuzz.sh [SECONDS] [TARGET ...]
#
# SECONDS per target (default 60); TARGETs by name (default all: trelm_line
# price_list_import csv_line working_file cell_text sort cell_address
# exported_cell_address export_target csv_export xml_export).
# Each target starts from its seeds in fuzz/corpus/<target>/; inputs that add
# coverage collect in build-fuzz/corpus/<target>/. An input that crashes,
# breaks a property, leaks or hangs is written to fuzz/regressions/<target>/,
# where the normal test command replays it (tests/fuzz_replay). The script
# fails when any target found something.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
"$ROOT/scripts/setup.sh"

RUN_SECONDS="${1:-60}"
shift || true
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  TARGETS=(trelm_line price_list_import csv_line working_file cell_text sort cell_address exported_cell_address export_target csv_export xml_export)
fi

BUILD="$ROOT/build-fuzz"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DTRELM_CORE_ONLY=ON -DTRELM_FUZZ=ON -DTRELM_BUILD_TESTS=OFF -DTRELM_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)" --target "${TARGETS[@]/#/fuzz_}"

# The entries write their scratch files under TMPDIR; memory is faster than disk.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
found=()
for target in "${TARGETS[@]}"; do
  mkdir -p "$BUILD/corpus/$target" "$ROOT/fuzz/regressions/$target"
  echo "fuzz: $target for ${RUN_SECONDS}s"
  if ! "$BUILD/fuzz/fuzz_$target" \
      -max_total_time="$RUN_SECONDS" -timeout=20 -rss_limit_mb=2048 -max_len=8192 \
      -artifact_prefix="$ROOT/fuzz/regressions/$target/" -print_final_stats=1 \
      "$BUILD/corpus/$target" "$ROOT/fuzz/corpus/$target" 2>"$BUILD/fuzz-$target.log"; then
    found+=("$target")
    tail -n 40 "$BUILD/fuzz-$target.log"
  else
    grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$BUILD/fuzz-$target.log" || true
  fi
done

if [ ${#found[@]} -gt 0 ]; then
  echo "fuzz: findings in ${found[*]}; see fuzz/regressions/<target>/ and build-fuzz/fuzz-<target>.log"
  exit 1
fi
echo "fuzz: no findings"
