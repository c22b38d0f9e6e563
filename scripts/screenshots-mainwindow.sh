#!/usr/bin/env bash
# Pictures of the main window on the program folder that the build lays out, with the start
# buttons of the workspace, the about box and an open menu, taken from real windows on a virtual
# X display (Xvfb). Usage: scripts/screenshots-mainwindow.sh [build folder] [picture folder];
# the build folder must hold a configured build (the program folder is laid out by the build).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$root/build/obj}"
out_dir="${2:-$build_dir/screenshots/mainwindow}"
cmake --build "$build_dir" --target programfolder tst_mainwindow
mkdir -p "$out_dir"
out_dir="$(cd "$out_dir" && pwd)"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR" 2>/dev/null || true
VESK_SCREENSHOT_DIR="$out_dir" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build_dir/tests/bin/tst_mainwindow" -only MainWindowScreenshotTest
ls -1 "$out_dir"
