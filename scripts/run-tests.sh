#!/usr/bin/env bash
# Runs every test of a build folder headless; the tests start the servers they need themselves.
set -uo pipefail
build_dir="${1:-build/obj}"
jobs="${2:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR" 2>/dev/null || true
cd "$build_dir" && ctest --output-on-failure -j "$jobs" --timeout 900
