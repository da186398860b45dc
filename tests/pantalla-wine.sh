#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test of the Windows build under Wine, on Qt's windows platform, on
# the X display of the run: scripts/test-windows starts it, with a window
# manager as a desktop has, and boots Wine's desktop on it. A Wine desktop
# booted without a display stays windowless for every later program, so no
# display of the test's own would do.
#   pantalla-wine.sh WINE PROGRAM [ARGUMENTS...]
if [ -z "${DISPLAY:-}" ]; then
    echo "SKIP: no X display; scripts/test-windows starts one and boots Wine's desktop on it"
    exit 77
fi
exec "$@"
