#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a window suite on Qt's Wayland platform, under a Weston of its own
# that ends with the suite. Skips (77), saying why, where weston, Qt's
# Wayland plugin or (with --asiento) Xvfb is missing.
#
# By default Weston runs on its headless back end, which has no input seat:
# no keyboard, no pointer. Qt 6.4's Wayland input method context reads the
# seat while a line edit paints its cursor, and without one it crashes in
# the first file dialog; so there the suite runs with the compose input
# context, Qt's default on X11, which needs no seat. Without a seat no
# window is ever given the keyboard; TARVIQ_SIN_TECLADO tells the suite not
# to wait for that.
#
# With --asiento Weston runs on its X11 back end, inside an Xvfb of its own,
# which gives it a seat with a keyboard and a pointer: the suite then runs
# with Qt's own Wayland input context, as on a desktop.
#
# Usage: wayland.sh [--asiento] QT_PLUGIN_DIR SUITE [ARGUMENTS...]
set -euo pipefail
source "$(dirname "$0")/../scripts/pantallas.sh"
asiento=false
if [ "$1" = --asiento ]; then
    asiento=true
    shift
fi
plugins=$1
shift

if ! command -v weston > /dev/null; then
    echo "SKIP: weston not found (package weston); the windows were not tried on Wayland"
    exit 77
fi
if ! compgen -G "$plugins/platforms/libqwayland-*.so" > /dev/null; then
    echo "SKIP: Qt's Wayland platform plugin is not in $plugins/platforms (package qt6-wayland)"
    exit 77
fi
if $asiento && ! command -v Xvfb > /dev/null; then
    echo "SKIP: Xvfb not found (package xvfb); Weston was not given a seat"
    exit 77
fi

# The compositor's socket and lock live in a runtime folder that only this
# user may enter, as Wayland requires; mktemp makes it 0700.
runtime=$(mktemp -d)
trap 'parar_servidores; rm -rf "$runtime"' EXIT

# The logs are shown only if the suite fails.
mostrar_registros() {
    local registro
    for registro in "$runtime"/*.log; do
        echo "--- $(basename "$registro")" >&2
        cat "$registro" >&2
    done
}

fondo=(--backend=headless-backend.so)
pantalla=
entorno=(QT_IM_MODULE=compose TARVIQ_SIN_TECLADO=1)
if $asiento; then
    if ! iniciar_xvfb "$runtime" 300; then
        mostrar_registros
        echo "FAIL: Xvfb did not start" >&2
        exit 1
    fi
    fondo=(--backend=x11-backend.so --use-pixman)
    pantalla=$xvfb_pantalla
    entorno=()
fi

# The headless back end renders nothing: the windows are laid out,
# configured and exposed, and nothing is drawn to a screen.
if ! DISPLAY=$pantalla iniciar_weston "$runtime" 300 tarviq "${fondo[@]}" --width=1024 --height=768; then
    mostrar_registros
    echo "FAIL: weston did not open its socket" >&2
    exit 1
fi

# In a sanitizer build: Qt's Wayland plugin leaves a few of the Wayland
# library's objects to the end of the process; that is not the program's.
echo "leak:libwayland-client.so" > "$runtime/lsan.supp"
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$runtime/lsan.supp

# The suite sees the compositor and no X server, whether or not this script
# was started inside one.
estado=0
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=tarviq QT_QPA_PLATFORM=wayland "${entorno[@]}" \
    timeout 240 "$@" || estado=$?
[ "$estado" -eq 0 ] || mostrar_registros
exit "$estado"
