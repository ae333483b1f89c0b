#!/usr/bin/env bash
# Renders docs/word_export.png: page 1 of the Word export of a generated
# price list (40 articles, the batch mode with the window's defaults, .docx
# through the built-in server) as LibreOffice prints it. scripts/setup.sh
# installs LibreOffice and poppler-utils; builds what it needs into build/
# (or the folder given as $1).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build}"
"$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --parallel 2 --target trelm-generate-pricelist trelm-viewer

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$BUILD_DIR/bench/trelm-generate-pricelist" --lines 40 --seed 3 "$WORK/pricelist.txt"
LC_ALL=C.UTF-8 "$BUILD_DIR/src/app/trelm-viewer" --export "$WORK/prices.docx" --sort Nummer \
  "$WORK/pricelist.txt"
soffice --headless "-env:UserInstallation=file://$WORK/profile" --convert-to pdf \
  --outdir "$WORK" "$WORK/prices.docx" >/dev/null 2>&1
# soffice exits 0 also when it fails: the PDF tells.
test -f "$WORK/prices.pdf" || { echo "LibreOffice did not convert the document" >&2; exit 1; }
pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$WORK/prices.pdf" "$ROOT/docs/word_export"
echo "wrote $ROOT/docs/word_export.png"
