#!/usr/bin/env bash
# Installs the Debian 12 packages that building and running Kiv need; with --tests, also what the
# test suite uses (a finger daemon and client, socat, PDF text extraction, desktop entry checks,
# the Debian package tools).
# Runs apt-get through sudo when not root. Installs nothing that is already there.
set -euo pipefail

packages=(
    cmake g++ make
    qt6-base-dev qt6-multimedia-dev qt6-svg-dev libsqlite3-dev libx11-dev
    fonts-dejavu-core
    xvfb xauth
)
if [ "${1:-}" = "--tests" ]; then
    packages+=(fingerd finger socat poppler-utils desktop-file-utils dpkg-dev file)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
