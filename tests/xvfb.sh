#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test on a real X server of its own: starts Xvfb on a display
# number it picks itself (so runs in parallel never meet), runs the command
# on it with Qt's xcb platform, and stops the server.
#   xvfb.sh COMMAND [ARGUMENTS...]
set -u
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed (apt-get install xvfb)"; exit 77; }
source "$(dirname "$0")/../scripts/pantallas.sh"

carpeta=$(mktemp -d)
trap 'parar_servidores; rm -rf "$carpeta"' EXIT
if ! iniciar_xvfb "$carpeta" 600; then
    echo "Xvfb did not start:" >&2
    cat "$carpeta/xvfb.log" >&2
    exit 1
fi
DISPLAY=$xvfb_pantalla QT_QPA_PLATFORM=xcb "$@"
