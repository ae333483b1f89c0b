#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need,
# plus any package named as an argument (optional extras such as LibreOffice).
# Skips apt-get entirely when everything is already installed.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libxlsxwriter-dev libzip-dev zlib1g-dev libgtest-dev
  clang libclang-rt-14-dev
  python3 python3-openpyxl python3-xlrd python3-docx libxml2-utils locales
  xvfb xauth openbox xdotool xclip
  "$@"
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
