#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test on a real X server of its own: starts Xvfb on a display
# number it picks itself (so runs in parallel never meet), runs the command
# on it with Qt's xcb platform, and stops the server.
#   xvfb.sh COMMAND [ARGUMENTS...]
set -u
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed (apt-get install xvfb)"; exit 77; }

carpeta=$(mktemp -d)
trap 'kill "$servidor" 2>/dev/null; wait "$servidor" 2>/dev/null; rm -rf "$carpeta"' EXIT
mkfifo "$carpeta/pantalla"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$carpeta/pantalla" >"$carpeta/registro" 2>&1 &
servidor=$!
if ! read -r -t 30 numero <"$carpeta/pantalla"; then
    echo "Xvfb did not start:" >&2
    cat "$carpeta/registro" >&2
    exit 1
fi
DISPLAY=:$numero QT_QPA_PLATFORM=xcb "$@"
