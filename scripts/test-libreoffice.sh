#!/usr/bin/env bash
# Installs LibreOffice (about 100 MB, not part of the normal setup) and
# poppler-utils (pdftotext: the Word tables are also checked on the PDF that
# LibreOffice prints of them), and runs the tests that let it read our .doc,
# .docx, .xls and .xlsx files. Those tests skip, saying so, when LibreOffice
# is missing.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/setup.sh" libreoffice-writer-nogui libreoffice-calc-nogui poppler-utils
"$ROOT/scripts/build.sh" build
(cd "$ROOT/build" && ctest --output-on-failure -R LibreOffice)
