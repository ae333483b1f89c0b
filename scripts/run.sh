#!/usr/bin/env bash
# Sets up, builds and starts the program. Arguments are passed on
# (price-list files to import at start-up). Without arguments the window
# opens with a generated sample price list, so there is something to look at.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh"
if [ $# -eq 0 ]; then
  SAMPLE="$ROOT/build/sample-pricelist.txt"
  [ -f "$SAMPLE" ] || "$ROOT/build/bench/trelm-generate-pricelist" --lines 500 --traps "$SAMPLE"
  set -- "$SAMPLE"
fi
exec "$ROOT/build/src/app/trelm-viewer" "$@"
