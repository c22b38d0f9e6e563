#!/bin/bash
# Takes pictures of the base widgets (message window, progress window, PDF viewer) under Xvfb.
# Usage: scripts/screenshots-base-widgets.sh [output folder] [build folder]
# Needs xvfb-run (Debian package xvfb). The pictures are PNG files in the output folder.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/screenshots}"
build="${2:-$root/build}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target tst_base_widgets

# The real X11 platform, not the offscreen one the test runs use.
VESK_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/tests/bin/tst_base_widgets" -only ScreenshotTest

ls -1 "$out"/*.png
