#!/usr/bin/env bash
# Prints how long LibreOffice takes to open our Word exports of generated
# price lists (converting them to PDF, which lays out every page), beside the
# .docx that LibreOffice writes itself for the same table (it re-saves our
# .docx), with the ratios, the pages printed and how each document's time
# grows from the first row count to the others. Target: ours no slower than
# LibreOffice's own (ratio at most 1.00), and growing no worse (growth at
# most that of LibreOffice's own). Figures only; no pass or fail.
# LibreOffice keeps the table a page of our .docx when it saves it again, so
# its own .docx holds the same pages as ours.
#
#   bench/word_reader_bench.sh [BUILD_DIR] [ROWS ...]     (default: build 3000)
#
# A conversion taking longer than WORD_READER_TIMEOUT seconds (default 2400)
# is stopped and printed as ">N". Needs the built trelm-viewer and
# trelm-generate-pricelist, LibreOffice (./scripts/setup.sh
# libreoffice-writer-nogui) and pdfinfo (poppler-utils). One LibreOffice
# profile of its own, made before the timed runs; every run is checked by
# its output, since soffice exits 0 also when it fails. The documents of one
# row count are converted back to back, so a loaded machine slows them
# alike; the machine's load is printed with each row count (LibreOffice is
# single-threaded).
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

TIMEOUT="${WORD_READER_TIMEOUT:-2400}"

# convert INPUT FILTER OUTDIR: LibreOffice converts INPUT, stopped after
# TIMEOUT seconds; fails (status 1) when no output appears.
convert() {
  local input="$1" filter="$2" outdir="$3" extension="${2%%:*}"
  timeout "$TIMEOUT" "$SOFFICE" --headless "-env:UserInstallation=$PROFILE" \
    --convert-to "$filter" --outdir "$outdir" "$input" >/dev/null 2>&1 || true
  local output
  output="$outdir/$(basename "${input%.*}").$extension"
  [ -s "$output" ] || { echo "LibreOffice did not convert $input" >&2; return 1; }
}

# measure INPUT: sets SECONDS_TAKEN (">TIMEOUT" when stopped) and PAGES.
measure() {
  local input="$1" outdir start end
  outdir="$(mktemp -d -p "$WORK")"
  start=$(date +%s.%N)
  if convert "$input" pdf "$outdir"; then
    end=$(date +%s.%N)
    SECONDS_TAKEN=$(echo "$start $end" | awk '{printf "%.1f", $2 - $1}')
    PAGES=$(pdfinfo "$outdir/$(basename "${input%.*}").pdf" 2>/dev/null |
      awk '/^Pages:/ {print $2}')
  else
    SECONDS_TAKEN=">$TIMEOUT"
    PAGES="-"
  fi
  rm -rf "$outdir"
}

# ratio A B: A / B to two places, or "-" when either is not a number.
ratio() {
  echo "$1 $2" | awk '$1 ~ /^[0-9.]+$/ && $2 ~ /^[0-9.]+$/ && $2 > 0 {printf "%.2f", $1 / $2; exit}
                      {print "-"}'
}

# The profile is made once, outside the figures.
printf 'x\r\n' >"$WORK/warm.txt"
convert "$WORK/warm.txt" pdf "$WORK"

declare -A FIRST # seconds of each document at the first row count
printf '%-7s %-20s %9s %6s %7s %7s %s\n' rows document seconds pages "vs own" growth load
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
  own=""
  for document in own.docx ours.docx ours.doc; do
    load=$(cut -d' ' -f1 /proc/loadavg)
    measure "$dir/$document"
    [ -n "$own" ] || own="$SECONDS_TAKEN"
    [ -n "${FIRST[$document]:-}" ] || FIRST[$document]="$SECONDS_TAKEN"
    name="$document"
    [ "$document" != own.docx ] || name="LibreOffice's .docx"
    printf '%-7s %-20s %9s %6s %7s %7s %s\n' "$rows" "$name" "$SECONDS_TAKEN" "$PAGES" \
      "$(ratio "$SECONDS_TAKEN" "$own")" "$(ratio "$SECONDS_TAKEN" "${FIRST[$document]}")" "$load"
  done
done
echo "(target: \"vs own\" at most 1.00, and each document's growth at most that of"
echo " LibreOffice's .docx at the same rows; growth is the time over the time at"
echo " ${ROWS[0]} rows; load is the load average when each run began)"
