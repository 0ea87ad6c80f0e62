#!/bin/sh
# The fake engine dying midway: at the position with a white queen on a5.
exec "$(dirname "$0")/fake-uci.sh" "/Q7/"
