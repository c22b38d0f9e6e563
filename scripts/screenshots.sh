#!/usr/bin/env bash
# Takes pictures of real windows on a virtual X display (Xvfb): the screenshot test classes run
# with the X11 platform instead of the offscreen one and write PNG files.
# Usage: scripts/screenshots.sh <set> [build folder] [picture folder]
#   sets: base-widgets, forms, mainwindow, transfer-widgets
# Needs xvfb-run (Debian package xvfb, installed by scripts/install-deps.sh).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
set_name="${1:?usage: scripts/screenshots.sh <set> [build folder] [picture folder]}"
build="${2:-$root/build/obj}"
out="${3:-$build/screenshots/$set_name}"

case "$set_name" in
  base-widgets)     target=tst_base_widgets;     classes=ScreenshotTest ;;
  forms)            target=tst_forms;            classes=FormScreenshotTest,DialogScreenshotTest ;;
  mainwindow)       target=tst_mainwindow;       classes=MainWindowScreenshotTest ;;
  transfer-widgets) target=tst_transfer_widgets; classes=ScreenshotTour ;;
  *) echo "unknown set: $set_name" >&2; exit 2 ;;
esac

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
# The main window pictures show the program folder the build lays out.
cmake --build "$build" --target programfolder "$target"

mkdir -p "$out"
out="$(cd "$out" && pwd)"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR" 2>/dev/null || true
VESK_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/bin/$target" -only "$classes"
ls -1 "$out"
