#!/usr/bin/env bash
# Pictures of the transfer-widgets windows under Xvfb: scripts/screenshots-transfer-widgets.sh [build folder] [picture folder]
exec "$(dirname "$0")/screenshots.sh" transfer-widgets "$@"
