#!/usr/bin/env bash
# The window in English, Spanish, Russian and Chinese, at 96 and 144 dpi,
# narrow and wide, into FOLDER (default build-shots/): a look at every caption.
#
#   bash scripts/screenshots.sh [FOLDER]
exec bash "$(dirname "$0")/screenshot.sh" --all "$@"
