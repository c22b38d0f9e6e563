#!/usr/bin/env bash
# Pictures of the mainwindow windows under Xvfb: scripts/screenshots-mainwindow.sh [build folder] [picture folder]
exec "$(dirname "$0")/screenshots.sh" mainwindow "$@"
