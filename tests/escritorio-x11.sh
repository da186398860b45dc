#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test as on an X11 desktop: on an X server of its own (Xvfb) with
# a window manager (openbox), in a session bus of its own, with Qt's xcb
# platform. The tools the test drives the desktop with must be there.
#   escritorio-x11.sh COMMAND [ARGUMENTS...]
set -u
for herramienta in Xvfb:xvfb openbox:openbox xdotool:xdotool xprop:x11-utils xmessage:x11-utils \
    dbus-run-session:dbus-daemon; do
    command -v "${herramienta%%:*}" > /dev/null ||
        { echo "SKIP: ${herramienta%%:*} is not installed (apt-get install ${herramienta#*:})"; exit 77; }
done
if [ -z "${TARVIQ_CARPETA_DE_PRUEBA:-}" ]; then
    carpeta=$(mktemp -d)
    TARVIQ_CARPETA_DE_PRUEBA="$carpeta" dbus-run-session -- bash "$0" "$@"
    estado=$?
    rm -rf "$carpeta"
    exit $estado
fi

source "$(dirname "$0")/../scripts/pantallas.sh"
carpeta=$TARVIQ_CARPETA_DE_PRUEBA
trap parar_servidores EXIT

iniciar_xvfb "$carpeta" 600 || { cat "$carpeta/xvfb.log" >&2; echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=$xvfb_pantalla
timeout 600 openbox --sm-disable --startup "touch $carpeta/openbox-listo" > "$carpeta/openbox.log" 2>&1 &
servidores+=($!)
esperar_servidor -f "$carpeta/openbox-listo" $! ||
    { cat "$carpeta/openbox.log" >&2; echo "FAIL: openbox did not start" >&2; exit 1; }
TARVIQ_GESTOR_DE_VENTANAS=openbox QT_QPA_PLATFORM=xcb "$@"
