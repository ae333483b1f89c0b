#!/usr/bin/env bash
# Prints how long LibreOffice takes to open our Word exports of generated
# price lists (converting them to PDF, which lays out every page), beside the
# .docx that LibreOffice writes itself for the same table (it re-saves our
# .docx), with the ratios. Target: ours no slower than LibreOffice's own, and
# growing no worse with the rows. Figures only; no pass or fail.
#
#   bench/word_reader_bench.sh [BUILD_DIR] [ROWS ...]     (default: build 3000)
#
# Needs the built trelm-viewer and trelm-generate-pricelist, and LibreOffice
# (./scripts/setup.sh libreoffice-writer-nogui). One LibreOffice profile of
# its own, made before the timed runs; every run is checked by its output,
# since soffice exits 0 also when it fails. The machine's load is printed
# with the figures: LibreOffice is single-threaded, so a loaded machine
# slows every run alike.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build}"
shift || true
ROWS=("$@")
[ ${#ROWS[@]} -gt 0 ] || ROWS=(3000)
VIEWER="$BUILD_DIR/src/app/trelm-viewer"
GENERATE="$BUILD_DIR/bench/trelm-generate-pricelist"
for program in "$VIEWER" "$GENERATE"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 1; }
done
SOFFICE="$(command -v soffice || true)"
[ -n "$SOFFICE" ] || { echo "LibreOffice is not installed" >&2; exit 1; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
PROFILE="file://$WORK/profile"

# convert INPUT FILTER OUTDIR: LibreOffice converts INPUT; fails when no
# output appears.
convert() {
  local input="$1" filter="$2" outdir="$3" extension="${2%%:*}"
  "$SOFFICE" --headless "-env:UserInstallation=$PROFILE" --convert-to "$filter" \
    --outdir "$outdir" "$input" >/dev/null 2>&1 || true
  local output
  output="$outdir/$(basename "${input%.*}").$extension"
  [ -s "$output" ] || { echo "LibreOffice did not convert $input" >&2; exit 1; }
}

# seconds INPUT: the wall-clock seconds of converting INPUT to PDF.
seconds() {
  local input="$1" outdir
  outdir="$(mktemp -d -p "$WORK")"
  local start end
  start=$(date +%s.%N)
  convert "$input" pdf "$outdir"
  end=$(date +%s.%N)
  echo "$start $end" | awk '{printf "%.1f", $2 - $1}'
}

# The profile is made once, outside the figures.
printf 'x\r\n' >"$WORK/warm.txt"
convert "$WORK/warm.txt" pdf "$WORK"

printf '%-7s %-22s %9s %9s\n' rows document seconds "vs own"
for rows in "${ROWS[@]}"; do
  dir="$WORK/$rows"
  mkdir -p "$dir/own"
  "$GENERATE" --lines "$rows" --seed 3 "$dir/list.txt"
  LC_ALL=C.UTF-8 "$VIEWER" --export "$dir/ours.docx" --sort Nummer "$dir/list.txt"
  LC_ALL=C.UTF-8 "$VIEWER" --export "$dir/ours.doc" --sort Nummer "$dir/list.txt"
  # LibreOffice's own .docx of the same table.
  cp "$dir/ours.docx" "$dir/own/own.docx"
  convert "$dir/own/own.docx" "docx:MS Word 2007 XML" "$dir/own/out"
  mv "$dir/own/out/own.docx" "$dir/own.docx"
  own=$(seconds "$dir/own.docx")
  printf '%-7s %-22s %9s %9s\n' "$rows" "LibreOffice's .docx" "$own" "1.00"
  for document in ours.docx ours.doc; do
    taken=$(seconds "$dir/$document")
    ratio=$(echo "$taken $own" | awk '{printf "%.2f", $1 / $2}')
    printf '%-7s %-22s %9s %9s\n' "$rows" "$document" "$taken" "$ratio"
  done
done
echo "(target: every ratio at most 1.00; load average $(cut -d' ' -f1-3 /proc/loadavg))"
