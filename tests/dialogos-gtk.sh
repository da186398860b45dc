#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# GTK's own open and save dialogs, which a GNOME user gets, played as a
# person plays them: keys and clicks (xdotool) on an Xvfb of its own with
# a window manager, in a D-Bus session and a home folder of its own; what
# the dialog shows is read as a screen reader reads it (AT-SPI,
# dialogo-accesible.py). The program takes its clicks on the main window
# from here (tarviq_por_ordenes.cpp). MODO "gtk": the dialogs of Qt's GTK
# theme, in the program; "portal": those of the desktop portal, which Qt's
# portal theme asks for and GTK's backend of the portal draws in a process
# of its own, as in a sandbox.
#
# The open dialog starts in the home folder (the portal's among the recent
# files), with its one filter; all it lists, chosen at once, is appended
# in its order, names in capitals included, other types and a name that
# is not UTF-8 left out; a name typed in it is added; Cancel changes
# nothing. The save dialog starts in the home folder with the first of its
# two filters; a name typed without an extension takes the chosen
# filter's, and the join is the sources' bytes, compared with cmp; Cancel
# starts no join.
#   dialogos-gtk.sh gtk|portal QT_PLUGINS PROGRAM
set -u
modo=$1
plugins=$2
programa=$3
[ "$modo" = gtk ] || [ "$modo" = portal ] || { echo "usage: $0 gtk|portal QT_PLUGINS PROGRAM" >&2; exit 2; }

for herramienta in Xvfb:xvfb openbox:openbox xdotool:xdotool dbus-run-session:dbus-daemon \
    dbus-update-activation-environment:dbus-bin; do
    command -v "${herramienta%%:*}" > /dev/null ||
        { echo "SKIP: ${herramienta%%:*} is not installed (apt-get install ${herramienta#*:})"; exit 77; }
done
[ -f "$plugins/platformthemes/libqgtk3.so" ] ||
    { echo "SKIP: Qt's GTK theme is not installed (apt-get install qt6-gtk-platformtheme)"; exit 77; }
if [ "$modo" = portal ]; then
    [ -f "$plugins/platformthemes/libqxdgdesktopportal.so" ] ||
        { echo "SKIP: Qt's portal theme is not installed (apt-get install qt6-xdgdesktopportal-platformtheme)"; exit 77; }
    [ -x /usr/libexec/xdg-desktop-portal ] && [ -x /usr/libexec/xdg-desktop-portal-gtk ] ||
        { echo "SKIP: the desktop portal is not installed (apt-get install xdg-desktop-portal-gtk)"; exit 77; }
fi
[ -x /usr/libexec/at-spi-bus-launcher ] ||
    { echo "SKIP: the screen readers' bus is not installed (apt-get install at-spi2-core)"; exit 77; }
# Debian's Python, whatever else comes first on the PATH.
python=/usr/bin/python3
"$python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2> /dev/null ||
    { echo "SKIP: AT-SPI's Python bindings are not installed (apt-get install python3-gi gir1.2-atspi-2.0)"; exit 77; }

# A session bus of its own, which GTK, the screen reader's bus and the
# portal need, as under GNOME; what it starts keeps to the test's own
# folder, removed once the session and all it started have ended.
if [ -z "${TARVIQ_CARPETA_DE_PRUEBA:-}" ]; then
    carpeta=$(mktemp -d)
    mkdir -m 700 "$carpeta/casa" "$carpeta/runtime"
    env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
        HOME="$carpeta/casa" XDG_RUNTIME_DIR="$carpeta/runtime" XDG_CURRENT_DESKTOP=GNOME \
        TARVIQ_CARPETA_DE_PRUEBA="$carpeta" dbus-run-session -- bash "$0" "$@"
    estado=$?
    # The portal's file system for sandboxes may outlive the session for a
    # moment: it is taken away, never entered.
    if command -v fusermount3 > /dev/null; then
        fusermount3 -u -z "$carpeta/runtime/doc" 2> /dev/null
    fi
    rm -rf --one-file-system "$carpeta"
    exit $estado
fi

source "$(dirname "$0")/../scripts/pantallas.sh"
accesible=$(dirname "$0")/dialogo-accesible.py

carpeta=$TARVIQ_CARPETA_DE_PRUEBA
casa=$HOME
terminar() {
    # Closed with what it holds open, however the script ends.
    [ -n "${programa_pid:-}" ] && kill "$programa_pid" 2> /dev/null
    parar_servidores
}
trap terminar EXIT
fallo() {
    echo "FAIL: $*" >&2
    echo "--- on the screen:" >&2
    xdotool search --onlyvisible --name . getwindowname %@ >&2 2> /dev/null
    echo "--- the program's output:" >&2
    cat "$carpeta/programa.log" >&2
    exit 1
}

# Three MP3s of one kind, so that the join asks nothing, told apart by
# their bit rates: three frames each at 128, 160 and 192 kbit/s.
mp3() {
    local i
    for i in 1 2 3; do
        printf "$2"
        head -c "$3" /dev/zero
    done > "$casa/$1"
}
mp3 '1 uno.mp3' '\xff\xfb\x90\x00' 413
mp3 '2 año.MPG' '\xff\xfb\xa0\x00' 518
mp3 '3 tres.mpeg' '\xff\xfb\xb0\x00' 622
echo 'no es un vídeo' > "$casa/nota.txt"
printf 'x' > "$casa/$(printf 'mal\xff.mpg')"

iniciar_xvfb "$carpeta" 600 || { cat "$carpeta/xvfb.log" >&2; fallo "Xvfb did not start"; }
export DISPLAY=$xvfb_pantalla
# The portal's backend, which the bus starts, draws on this display.
dbus-update-activation-environment DISPLAY || fallo "the session bus did not take the display"
timeout 600 openbox --sm-disable --startup "touch $carpeta/openbox-listo" > "$carpeta/openbox.log" 2>&1 &
servidores+=($!)
esperar_servidor -f "$carpeta/openbox-listo" $! || { cat "$carpeta/openbox.log" >&2; fallo "openbox did not start"; }

# As under GNOME, with nothing of the user's: Qt loads its GTK theme,
# which brings GTK's dialogs, or its portal theme over it. The filters as
# each shows them, "* " before the chosen one: GTK's dialog names them by
# their patterns, the portal by their descriptions. The portal's open
# dialog starts among the recent files, as Qt asks it for no folder;
# Alt+Home takes it to the home folder, as a click on "Home" would.
a_casa=()
tema=()
clase=$(basename "$programa")
filtros_abrir='* *.mpg, *.MPG, *.mpeg, *.MPEG, *.mpe, *.MPE, *.mp3, *.MP3'
filtros_guardar=('* *.mpg, *.MPG' '*.mp3, *.MP3')
if [ "$modo" = portal ]; then
    tema=(QT_QPA_PLATFORMTHEME=xdgdesktopportal)
    a_casa=(alt+Home)
    clase=xdg-desktop-portal-gtk
    filtros_abrir='* (*.mpg;*.mpeg;*.mpe;*.mp3) '
    filtros_guardar=('* (*.mpg) ' '(*.mp3) ')
fi
coproc env -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u NO_AT_BRIDGE "${tema[@]}" \
    GSETTINGS_BACKEND=memory QT_QPA_PLATFORM=xcb "$programa" 2> "$carpeta/programa.log"
programa_pid=$COPROC_PID
exec {salida}<&"${COPROC[0]}" {entrada}>&"${COPROC[1]}"

# What the program says next, within 60 s.
oir() {
    local linea
    IFS= read -r -t 60 -u "$salida" linea || fallo "no word from the program within 60 s, or it ended (waiting for $1)"
    echo "$linea"
}
# Clicks the main window's button $1; then, once it is over, the list must
# hold the entries $2...
pulsar() { echo "pulsa $1" >&"$entrada"; }
lista_tras_el_clic() {
    local esperada=lista: linea entrada_
    for entrada_ in "$@"; do esperada+=$'\t'$entrada_; done
    linea=$(oir "the list") || exit 1
    [ "$linea" = "$esperada" ] || fallo "the list is
  ${linea//$'\t'/$'\n  '}
and should be
  ${esperada//$'\t'/$'\n  '}"
}
# Polls every 0.1 s, for up to 60 s, until the command "$@" succeeds.
hasta() {
    local plazo=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$plazo" ]; do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
# The GTK dialog: the window without a title (the program gives its
# dialogs none; Qt's own would show one of Qt's) of the program, or of the
# portal's backend, once it has the keyboard.
sin_titulo() {
    local id
    for id in $(xdotool search --onlyvisible --classname "^$clase\$" 2> /dev/null); do
        [ -z "$(xdotool getwindowname "$id" 2> /dev/null)" ] && { echo "$id"; return 0; }
    done
    return 1
}
con_teclado() { [ "$(xdotool getwindowfocus 2> /dev/null)" = "$1" ]; }
dialogo() {
    local id
    id=$(hasta sin_titulo) || fallo "no GTK dialog of $clase on the screen after \"$1\""
    hasta con_teclado "$id" || fallo "the dialog of \"$1\" never got the keyboard"
}
teclas() { xdotool key --delay 60 "$@"; }
escribir() { xdotool type --delay 30 -- "$1"; }
# What the dialog shows, read through AT-SPI.
muestra() { "$python" "$accesible" "$@" 2> /dev/null; }
muestra_igual() { [ "$(muestra "$1")" = "$2" ]; }
esperar_que_muestre() {
    hasta muestra_igual "$1" "$2" || fallo "the dialog's $1 are
$(muestra "$1")
and should be
$2"
}
# A click in the middle of the dialog's filters' box or of its button $1,
# once it can be clicked.
clic() {
    local donde
    donde=$(hasta muestra donde "$1") || fallo "the dialog's \"$1\" could not be clicked"
    xdotool mousemove $donde click 1
}
# The box "Finalizado" that ends a join, answered with Enter.
caja_finalizado() { xdotool search --onlyvisible --name '^Finalizado$' 2> /dev/null; }
finalizado() {
    local caja
    caja=$(hasta caja_finalizado) || fallo "no \"Finalizado\" box"
    hasta con_teclado "$caja" || fallo "the box \"Finalizado\" never got the keyboard"
    teclas Return
}

[ "$(oir "the main window")" = listo ] || fallo "the main window did not show"
uno=$casa/'1 uno.mp3' dos=$casa/'2 año.MPG' tres=$casa/'3 tres.mpeg'

# GTK's dialogs take Enter for their button only where it could be
# clicked when they showed (the save dialog's with an empty name could
# not): the person here clicks it.

# Several at once: all the list shows, in its order. Once it has read the
# folder, GTK's dialog chooses its first file; Ctrl+A comes after that.
pulsar Anyadir
dialogo "Añadir archivo"
esperar_que_muestre filtros "$filtros_abrir"
[ -z "${a_casa[*]}" ] || teclas "${a_casa[@]}"
esperar_que_muestre archivos $'* 1 uno.mp3\n2 año.MPG\n3 tres.mpeg'
teclas ctrl+a
esperar_que_muestre archivos $'* 1 uno.mp3\n* 2 año.MPG\n* 3 tres.mpeg'
clic Open
lista_tras_el_clic "$uno" "$dos" "$tres"
echo "the open dialog appended all it showed, in its order"

# A name typed into the folder the dialog shows, rather than the file it
# chooses there.
pulsar Anyadir
dialogo "Añadir archivo"
[ -z "${a_casa[*]}" ] || teclas "${a_casa[@]}"
esperar_que_muestre archivos $'* 1 uno.mp3\n2 año.MPG\n3 tres.mpeg'
teclas ctrl+l
escribir '3 tres.mpeg'
clic Open
lista_tras_el_clic "$uno" "$dos" "$tres" "$tres"
echo "a name typed in the open dialog was added"

pulsar Anyadir
dialogo "Añadir archivo"
teclas Escape
lista_tras_el_clic "$uno" "$dos" "$tres" "$tres"
echo "Cancel in the open dialog changed nothing"

cat "$uno" "$dos" "$tres" "$tres" > "$carpeta/esperado"

# A name without an extension takes the first filter's, chosen at start.
pulsar Guardar
dialogo "Juntar y guardar"
esperar_que_muestre filtros "${filtros_guardar[0]}"$'\n'"${filtros_guardar[1]}"
escribir junto
clic Save
finalizado
lista_tras_el_clic "$uno" "$dos" "$tres" "$tres"
cmp "$carpeta/esperado" "$casa/junto.mpg" || fallo "junto.mpg is not the sources' bytes"
echo "a join saved as \"junto\" went into junto.mpg, byte for byte"

# The other filter, chosen from its list with the mouse: its extension.
# Alt+N takes the keyboard back to the name, over any it offers.
pulsar Guardar
dialogo "Juntar y guardar"
esperar_que_muestre filtros "${filtros_guardar[0]}"$'\n'"${filtros_guardar[1]}"
clic filtros
esperar_que_muestre menu abierto
teclas Down Return
esperar_que_muestre filtros "${filtros_guardar[0]#\* }"$'\n* '"${filtros_guardar[1]}"
teclas alt+n
escribir otro
clic Save
finalizado
lista_tras_el_clic "$uno" "$dos" "$tres" "$tres"
cmp "$carpeta/esperado" "$casa/otro.mp3" || fallo "otro.mp3 is not the sources' bytes"
echo "a join saved as \"otro\" with the second filter went into otro.mp3, byte for byte"

antes=$(ls "$casa")
pulsar Guardar
dialogo "Juntar y guardar"
teclas Escape
lista_tras_el_clic "$uno" "$dos" "$tres" "$tres"
[ "$(ls "$casa")" = "$antes" ] || fallo "Cancel in the save dialog left
$(ls "$casa")"
echo "Cancel in the save dialog started no join"

# Closing the main window ends the program: its output ends with it.
echo fin >&"$entrada"
IFS= read -r -t 60 -u "$salida" linea
[ $? -eq 1 ] || fallo "the program did not end when its window closed${linea:+; it said: $linea}"
wait "$programa_pid" || fallo "the program ended with status $?"
echo "PASS: GTK's open and save dialogs"
