#!/usr/bin/env bash
# Remakes the README's pictures (docs/screenshots/*.png) from Kiv's real windows, on an X server
# of its own. Run from the repository after building: bash tools/make-screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
cmake --build "$build_dir" --target kiv_screenshots
mkdir -p docs/screenshots
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb \
    "$build_dir/tools/screenshots/kiv_screenshots" docs/screenshots
ls -l docs/screenshots
