#!/usr/bin/env bash
# Pictures of the transfer program's message box, progress window and search dialog, taken from
# real windows on a virtual X display (Xvfb). Usage: scripts/screenshots-transfer-widgets.sh
# [build folder] [picture folder]; the test program must be built (target tst_transfer_widgets).
set -euo pipefail
build_dir="${1:-build/obj}"
out_dir="${2:-$build_dir/screenshots/transfer-widgets}"
program="$build_dir/tests/bin/tst_transfer_widgets"
if [ ! -x "$program" ]; then
  echo "missing $program: build the target tst_transfer_widgets first" >&2
  exit 1
fi
mkdir -p "$out_dir"
out_dir="$(cd "$out_dir" && pwd)"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR" 2>/dev/null || true
VESK_SCREENSHOT_DIR="$out_dir" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" "$program" -only ScreenshotTour
ls -1 "$out_dir"
