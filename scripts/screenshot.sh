#!/usr/bin/env bash
# Renders the main window with a generated price list to docs/screenshot.png
# (Qt's offscreen platform: no display needed). Builds what it needs into
# build/ (or the folder given as $1).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build}"
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --parallel 2 --target trelm-generate-pricelist trelm-window-screenshot

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$BUILD_DIR/bench/trelm-generate-pricelist" --lines 200 --seed 3 "$WORK/pricelist.txt"
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/trelm-window-screenshot" \
  "$ROOT/docs/screenshot.png" "$WORK/pricelist.txt"
echo "wrote $ROOT/docs/screenshot.png"
