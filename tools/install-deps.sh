#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Kiv need.
# Runs apt-get through sudo when not root. Installs nothing that is already there.
set -euo pipefail

packages=(
    cmake g++ make
    qt6-base-dev qt6-multimedia-dev qt6-svg-dev libsqlite3-dev libx11-dev
    fonts-dejavu-core
    xvfb xauth
)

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
