#!/bin/bash
# Takes pictures of input forms (one and three columns, groups, colours) and of the generic
# dialogs (input dialog folded and unfolded, list chooser) under Xvfb.
# Usage: scripts/screenshots-forms.sh [output folder] [build folder]
# Needs xvfb-run (Debian package xvfb). The pictures are PNG files in the output folder.
# Further screenshot classes of tst_forms are added to the list below.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/screenshots}"
build="${2:-$root/build}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target tst_forms

# The real X11 platform, not the offscreen one the test runs use.
VESK_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/tests/bin/tst_forms" -only FormScreenshotTest,DialogScreenshotTest

ls -1 "$out"/form-*.png "$out"/dialog-*.png
