#!/usr/bin/env bash
# Pictures of the base-widgets windows under Xvfb: scripts/screenshots-base-widgets.sh [build folder] [picture folder]
exec "$(dirname "$0")/screenshots.sh" base-widgets "$@"
