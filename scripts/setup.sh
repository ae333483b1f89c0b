#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need
# (the readers that read our files back among them: LibreOffice Writer and
# Calc without a GUI, poppler-utils for pdftotext, unrtf), plus any package
# named as an argument.
# Skips apt-get entirely when everything is already installed.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-l10n-tools qt6-translations-l10n libxlsxwriter-dev libzip-dev zlib1g-dev libisal-dev libgtest-dev
  clang libclang-rt-14-dev
  python3 python3-openpyxl python3-xlrd python3-docx libxml2-utils locales libexpat1-dev
  xvfb xauth openbox xdotool x11-utils xclip
  libreoffice-writer-nogui libreoffice-calc-nogui poppler-utils unrtf
  "$@"
)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# The locales the tests compare the window and the batch mode in (date, time
# and number patterns of the C library); compiled once from the package
# `locales`.
ensure_locales() {
  for name in de_DE en_US; do
    if ! locale -a 2>/dev/null | grep -qi "^${name}\.utf-\?8$"; then
      echo "setup: compiling the locale ${name}.UTF-8"
      $SUDO localedef -i "$name" -f UTF-8 "${name}.UTF-8"
    fi
  done
}

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  ensure_locales
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
ensure_locales
