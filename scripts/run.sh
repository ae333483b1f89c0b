#!/usr/bin/env bash
# Sets up, builds and starts the program. Arguments are passed on
# (price-list files to import at start-up).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh"
exec "$ROOT/build/src/app/trelm-viewer" "$@"
