#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; only what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache lld
  qtbase5-dev qttools5-dev libqt5xmlpatterns5-dev qtscript5-dev libqt5svg5-dev
  libqscintilla2-qt5-dev libpoppler-qt5-dev poppler-utils
  libmupdf-dev libharfbuzz-dev libjbig2dec0-dev libopenjp2-7-dev libgumbo-dev libmujs-dev
  libfreetype-dev libjpeg-dev libxerces-c-dev libhyphen-dev hyphen-de hyphen-en-us
  libminizip-dev zlib1g-dev libsqlite3-dev sqlite3 libhpdf-dev
  firebird-dev firebird3.0-server firebird3.0-utils
  fonts-ocr-b fontforge-nox fonts-dejavu-core
  xvfb xauth libxml2-utils python3-pyftpdlib
  clang libclang-rt-dev
  libxml2-dev
  libfontconfig-dev
  libssl-dev openssl
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# Nothing may ask a question. The Firebird server package then gives the machine's own SYSDBA
# a random password of its own; the tests never use that server: firebird-server.sh starts a
# private one with its own security database and sets the test password there.
# (sudo drops the environment, so the setting goes on the command line.)
APT=($SUDO env DEBIAN_FRONTEND=noninteractive apt-get)
if ! "${APT[@]}" install -y --no-install-recommends "${missing[@]}"; then
  "${APT[@]}" update -qq
  "${APT[@]}" install -y --no-install-recommends "${missing[@]}"
fi
# The package starts the server through its init script where one runs; the
# tests run their own instance, so a server left running by the install is stopped.
if command -v service >/dev/null 2>&1; then
  $SUDO service firebird3.0 stop >/dev/null 2>&1 || true
fi
