#!/usr/bin/env bash
# Pictures of the forms windows under Xvfb: scripts/screenshots-forms.sh [build folder] [picture folder]
exec "$(dirname "$0")/screenshots.sh" forms "$@"
