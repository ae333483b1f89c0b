#!/usr/bin/env bash
# Builds and runs only the tests that have readers we did not write read our
# files (ctest label `readers`): LibreOffice Writer and Calc convert the
# .doc, .docx, .xls and .xlsx files (and print the Word tables to PDF, read
# back by pdftotext), unrtf reads the .doc's RTF, Python's csv, expat,
# openpyxl and xmllint read the other formats. ./scripts/test.sh runs them
# with all the others.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" build
(cd "$ROOT/build" && ctest --output-on-failure -L readers -j"$(nproc)")
