# SPDX-License-Identifier: GPL-3.0-or-later
# Display servers of their own, for the tests and the benchmark: an Xvfb
# and a Weston, each logging into a folder the caller owns. Sourced, not
# run. Each server lives at most VIDA seconds (0: until it is stopped), so
# that a run killed from outside leaves none behind; parar_servidores, in
# the caller's exit trap, stops them all.

servidores=()

parar_servidores() {
    local pid
    for pid in "${servidores[@]}"; do
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    done
    servidores=()
}

# Waits up to 30 s for the file test `$1 $2` to hold, while process $3
# lives: on a busy machine a server may take that long to start.
esperar_servidor() {
    for _ in $(seq 300); do
        test "$1" "$2" && return 0
        kill -0 "$3" 2> /dev/null || return 1
        sleep 0.1
    done
    return 1
}

# iniciar_xvfb CARPETA VIDA
# Starts Xvfb on a display number it picks itself, so that servers started
# side by side never meet. Sets xvfb_pantalla (":N") once it takes
# connections; returns 1, its log in CARPETA/xvfb.log, if it does not.
iniciar_xvfb() {
    timeout "$2" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
        3> "$1/pantalla" > "$1/xvfb.log" 2>&1 &
    servidores+=($!)
    esperar_servidor -s "$1/pantalla" $! || return 1
    xvfb_pantalla=:$(head -n1 "$1/pantalla")
}

# iniciar_weston CARPETA VIDA SOCKET [WESTON OPTIONS...]
# Starts Weston with CARPETA as its runtime folder, which must be 0700 as
# Wayland requires: no user's weston.ini, and no blanking or locking of
# the screen. Returns 1, its log in CARPETA/weston.log, if its socket does
# not open.
iniciar_weston() {
    local carpeta=$1 vida=$2 socket=$3
    shift 3
    XDG_RUNTIME_DIR=$carpeta timeout "$vida" weston --socket="$socket" --idle-time=0 --no-config "$@" \
        > "$carpeta/weston.log" 2>&1 &
    servidores+=($!)
    esperar_servidor -S "$carpeta/$socket" $!
}
