#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then the core
# again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
"$ROOT/scripts/setup.sh"

"$ROOT/scripts/build.sh" build
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j"$(nproc)")

if [ "${TRELM_SKIP_SANITIZERS:-0}" != "1" ]; then
  "$ROOT/scripts/build.sh" build-asan -DTRELM_CORE_ONLY=ON -DTRELM_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     ctest --output-on-failure --timeout 900 -j"$(nproc)")
fi
