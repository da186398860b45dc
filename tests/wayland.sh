#!/usr/bin/env bash
# Runs a window suite on Qt's Wayland platform, under a headless Weston of
# its own that ends with the suite. Skips (77), saying why, where weston or
# Qt's Wayland plugin is missing.
# Usage: wayland.sh QT_PLUGIN_DIR SUITE [ARGUMENTS...]
set -euo pipefail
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

# The compositor's socket and lock live in a runtime folder that only this
# user may enter, as Wayland requires; mktemp makes it 0700.
runtime=$(mktemp -d)
weston_pid=
terminar() {
    if [ -n "$weston_pid" ]; then
        kill "$weston_pid" 2> /dev/null || true
        wait "$weston_pid" 2> /dev/null || true
    fi
    rm -rf "$runtime"
}
trap terminar EXIT

# No user's weston.ini, and no blanking or locking of the screen while the
# suite runs. The headless output has no rendering: the windows are laid
# out, configured and exposed, and nothing is drawn to a screen. Its log,
# and its shell's clients', is shown only if the suite fails.
XDG_RUNTIME_DIR=$runtime timeout 300 weston --backend=headless-backend.so --socket=tarviq \
    --idle-time=0 --no-config --width=1024 --height=768 > "$runtime/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
    [ -S "$runtime/tarviq" ] && break
    kill -0 "$weston_pid" 2> /dev/null || break
    sleep 0.1
done
if [ ! -S "$runtime/tarviq" ]; then
    cat "$runtime/weston.log" >&2 || true
    echo "FAIL: weston did not open its socket" >&2
    exit 1
fi

# In a sanitizer build: Qt's Wayland plugin leaves a few of the Wayland
# library's objects to the end of the process; that is not the program's.
echo "leak:libwayland-client.so" > "$runtime/lsan.supp"
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$runtime/lsan.supp

# Weston's headless back end has no input seat, and Qt 6.4's Wayland input
# method context reads the seat while a line edit paints its cursor: without
# one it crashes in the first file dialog. The compose input context, Qt's
# default on X11, needs no seat; keys still reach the widgets as they do
# there.
estado=0
XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=tarviq QT_QPA_PLATFORM=wayland QT_IM_MODULE=compose \
    timeout 240 "$@" || estado=$?
if [ "$estado" -ne 0 ]; then
    echo "--- weston's log" >&2
    cat "$runtime/weston.log" >&2 || true
fi
exit "$estado"
