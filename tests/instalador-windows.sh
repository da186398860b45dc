#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer under Wine, and a person's join with what it
# installs. A silent install puts the program in Program Files with a
# Start-menu entry, a "Send to" entry for the user who installs, and an
# uninstaller that the system lists. The installed Tarviq.exe, on Qt's
# windows platform with the system's own dialogs, is then driven with the
# keyboard as a person would: two files added through the open dialog, one
# of them named with ñ, joined into a new file whose bytes are compared;
# then a join onto an existing file, cancelled, which leaves that file as
# it was. Files sent to it through the "Send to" entry, and dropped on its
# Start-menu entry, are listed and joined. The silent uninstall takes all
# of it away, and leaves the user's other "Send to" entries as they were.
# VERSION is the version just built: the installer must install that one.
#   instalador-windows.sh SETUP.EXE VERSION
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 SETUP.EXE VERSION" >&2
    exit 2
fi
instalador=$(realpath "$1")
version=$2
raiz=$(cd "$(dirname "$0")/.." && pwd)
source "$raiz/scripts/pantallas.sh"
source "$raiz/scripts/windows-comun.sh"

carpeta=$(mktemp -d "$raiz/build-windows-instalador.XXXXXX")
trap 'parar_servidores; "$wineserver" -k 2>/dev/null || true; rm -rf "$carpeta"' EXIT
export WINEPREFIX=$carpeta/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
mkdir -p "$carpeta/x"
iniciar_xvfb "$carpeta/x" 900 || { cat "$carpeta/x/xvfb.log" >&2; exit 1; }
export DISPLAY=$xvfb_pantalla
openbox --sm-disable > "$carpeta/x/openbox.log" 2>&1 &
servidores+=($!)
# Wine's desktop on this display, for the whole test.
mkdir -p "$WINEPREFIX"
"$wineserver" -p
"$wine" wineboot --init > /dev/null 2>&1

fallo() {
    echo "FAIL: $*" >&2
    # What the screen showed, where xwd is at hand (x11-apps).
    if command -v xwd > /dev/null; then
        xwd -root -silent > "$raiz/instalador-windows-fallo.xwd" &&
            echo "the screen at the failure: $raiz/instalador-windows-fallo.xwd" >&2
    fi
    xwininfo -root -tree 2> /dev/null | grep -E '^ +0x[0-9a-f]+ "' >&2 || true
    [ -f "$carpeta/tarviq.log" ] && cat "$carpeta/tarviq.log" >&2
    exit 1
}
programas="$WINEPREFIX/drive_c/Program Files/Tarviq"
clave='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarviq'
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarviq.lnk"

# The user's "Send to" folder, where Windows keeps it: under %APPDATA%,
# which has no all-users counterpart. It holds an entry of the user's own,
# which neither the install nor the uninstall may touch.
appdata=$("$wine" cmd /c echo %APPDATA% 2> /dev/null | tr -d '\r')
enviar_a=$("$wine" winepath -u "$appdata\\Microsoft\\Windows\\SendTo" 2> /dev/null)
[ -d "$enviar_a" ] || fallo "no Send to folder at $enviar_a"
enviar_a_windows="$appdata\\Microsoft\\Windows\\SendTo"
printf 'el acceso directo de otro programa' > "$enviar_a/Otro programa.lnk"
cp "$enviar_a/Otro programa.lnk" "$carpeta/otro-antes"

# A 64-bit program, as the README says: 32-bit Windows refuses to start it.
x86_64-w64-mingw32-objdump -f "$instalador" | grep -q 'file format pei-x86-64' ||
    fallo "the installer is not a 64-bit Windows program"

"$wine" "$instalador" /S
for archivo in Tarviq.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
    styles/qwindowsvistastyle.dll translations/qtbase_es.qm qt.conf Ayuda.txt LICENSE.txt \
    licencias/FUENTES.txt licencias/LGPL-3.txt licencias/Qt.txt licencias/GCC.txt \
    licencias/mingw-w64.txt licencias/libjpeg-turbo.txt Desinstalar.exe; do
    [ -f "$programas/$archivo" ] || fallo "not installed: $archivo"
done
[ ! -e "$programas/platforms/qoffscreen.dll" ] || fallo "the tests' offscreen plugin was installed"
[ -f "$menu" ] || fallo "no Start-menu entry"
[ -f "$enviar_a/Tarviq.lnk" ] || fallo "no Send to entry in $enviar_a"
"$wine" reg query "$clave" /v UninstallString 2> /dev/null | grep -q 'Desinstalar.exe' ||
    fallo "no uninstaller among the installed programs"
instalada=$("$wine" reg query "$clave" /v DisplayVersion 2> /dev/null | tr -d '\r' |
    awk '$1 == "DisplayVersion" { print $3 }')
[ "$instalada" = "$version" ] || fallo "installed version ${instalada:-none}, not the $version just built"
echo "installed: $(find "$programas" -type f | wc -l) files, Start-menu and Send to entries, uninstaller registered"

# The files, as a person has them: one named with ñ.
datos=$carpeta/datos
mkdir -p "$datos"
head -c 250007 /dev/urandom > "$datos/a.mpg"
# Alone in its folder, so that it is the first file the dialog lists.
mkdir -p "$datos/otra"
head -c 120003 /dev/urandom > "$datos/otra/señal.mpg"
# Long enough to cancel while it is copied: about 20,000 blocks.
head -c 200000000 /dev/urandom > "$datos/largo.mpg"
printf 'lo que ya tenía' > "$datos/existente.mpg"
cp "$datos/existente.mpg" "$carpeta/existente-antes"
en_windows() { echo "Z:${1//\//\\}"; }

# Waits up to 60 s for a window whose title matches $1; prints its id.
ventana() {
    local id
    for _ in $(seq 600); do
        id=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n1) && [ -n "$id" ] && {
            echo "$id"
            return 0
        }
        sleep 0.1
    done
    return 1
}
# Waits up to 60 s until no window's title matches $1.
sin_ventana() {
    for _ in $(seq 600); do
        xdotool search --onlyvisible --name "$1" > /dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}
# Waits up to 60 s until the window with the keyboard is not $1: the
# dialog it opened (the system's dialogs have no title of their own).
otra_activa() {
    local activa
    for _ in $(seq 600); do
        activa=$(xdotool getactivewindow 2> /dev/null) && [ "$activa" != "$1" ] && {
            echo "$activa"
            return 0
        }
        sleep 0.1
    done
    return 1
}
# Waits up to 60 s until the window $1 is no longer on the screen.
cerrada() {
    for _ in $(seq 600); do
        xwininfo -id "$1" 2> /dev/null | grep -q 'IsViewable' || return 0
        sleep 0.1
    done
    return 1
}
# Types into the text box with the keyboard focus, as a person does, over
# what it held (the dialogs offer the last name chosen).
teclear() {
    xdotool key --delay 60 End shift+Home
    xdotool type --delay 30 -- "$1"
}
tecla() { xdotool key --delay 60 "$@"; }

# Started from its folder, as the Start-menu entry starts it.
(cd "$programas" && WINEQT_QPA_PLATFORM=windows "$wine" Tarviq.exe > "$carpeta/tarviq.log" 2>&1 &)
principal=$(ventana 'TARVIQ v1.2') || fallo "no main window"
xdotool windowactivate --sync "$principal"
echo "the installed Tarviq.exe shows its main window"

# A click in the middle of a control, at its place in the window's layout.
pulsar() {
    xdotool windowactivate --sync "$1"
    xdotool mousemove --window "$1" "$2" "$3" click 1
}
# "Añadir archivo", then the file's full name typed into the open dialog.
anyadir() {
    local dialogo
    pulsar "$principal" 64 225
    dialogo=$(otra_activa "$principal") || fallo "no open dialog"
    teclear "$(en_windows "$1")"
    tecla Return
    cerrada "$dialogo" || fallo "the open dialog did not take $1"
}
# "Añadir archivo", then, in the open dialog, the folder typed and the
# first file it lists clicked: a name that is not typed, as ñ is not on
# the keyboard the X server has here.
anyadir_de_la_lista() {
    local dialogo
    pulsar "$principal" 64 225
    dialogo=$(otra_activa "$principal") || fallo "no open dialog"
    teclear "$(en_windows "$1")\\"
    tecla Return
    xdotool mousemove --window "$dialogo" 190 48 click 1
    tecla Return
    cerrada "$dialogo" || fallo "the open dialog did not take the file listed in $1"
}
# "Juntar y guardar", then the destination typed into the save dialog.
juntar() {
    pulsar "$principal" 298 225
    otra_activa "$principal" > /dev/null || fallo "no save dialog"
    teclear "$(en_windows "$1")"
    tecla Return
}
# Answers the box titled $1 with Enter.
responder() {
    local caja
    caja=$(ventana "$1") || fallo "no box \"$1\""
    xdotool windowactivate --sync "$caja"
    tecla Return
    sin_ventana "$1" || fallo "the box \"$1\" stayed"
}
# Answers Sí in the box titled $1, whose default is No: Tab takes the
# keyboard from No, or from the text, to Sí, and Space presses it.
responder_si() {
    local caja
    caja=$(ventana "$1") || fallo "no box \"$1\""
    xdotool windowactivate --sync "$caja"
    tecla Tab space
    sin_ventana "$1" || fallo "the box \"$1\" stayed"
}

# The files are random bytes, not MPEG: before each join the program asks
# whether to join them all the same, and the person says Sí.
anyadir "$datos/a.mpg"
anyadir_de_la_lista "$datos/otra"
juntar "$datos/junta.mpg"
responder_si 'Partes distintas$'
responder '^Finalizado$'
cat "$datos/a.mpg" "$datos/otra/señal.mpg" | cmp - "$datos/junta.mpg" || fallo "the join is not a.mpg then señal.mpg"
echo "joined a.mpg and señal.mpg, byte for byte"

# A third file, long, and a join onto an existing file, cancelled during it.
anyadir "$datos/largo.mpg"
juntar "$datos/existente.mpg"
responder_si 'Partes distintas$'
progreso=$(ventana '^Juntando archivos') || fallo "no progress window"
# "Cancelar", while the long file is copied.
pulsar "$progreso" 478 79
responder 'Juntacion cancelada$'
cmp "$carpeta/existente-antes" "$datos/existente.mpg" || fallo "the cancel did not leave the existing file as it was"
echo "cancelled a join onto an existing file, which is as it was"

# "Salir" ends the program.
pulsar "$principal" 328 261
cerrada "$principal" || fallo "Salir did not end the program"

# Files handed over as Explorer hands them: the shortcut ($1) started with
# their full names after it, which Windows adds to the shortcut's own
# arguments (it has none). The program lists them in the natural order of
# their names, whatever order they came in, and the join of the list as it
# opened is compared with `cat` of the files in that order ($3...); the
# destination is $2.
abrir_con() {
    local acceso=$1 destino=$2 nombre i
    shift 2
    local argumentos=()
    for nombre in "$@"; do argumentos+=("$(en_windows "$nombre")"); done
    # Through the shortcut, in the order given: the last first.
    local al_reves=()
    for ((i = ${#argumentos[@]} - 1; i >= 0; i--)); do al_reves+=("${argumentos[i]}"); done
    WINEQT_QPA_PLATFORM=windows "$wine" start /unix "$acceso" "${al_reves[@]}" >> "$carpeta/tarviq.log" 2>&1
    principal=$(ventana 'TARVIQ v1.2') || fallo "no main window from $acceso"
    xdotool windowactivate --sync "$principal"
    juntar "$destino"
    responder_si 'Partes distintas$'
    responder '^Finalizado$'
    cat "$@" | cmp - "$destino" || fallo "the join of what $acceso handed over is not ${*##*/} in that order"
    pulsar "$principal" 328 261
    cerrada "$principal" || fallo "Salir did not end the program"
}
mkdir -p "$datos/enviados" "$datos/a b"
head -c 70001 /dev/urandom > "$datos/enviados/parte 2.mpg"
head -c 90001 /dev/urandom > "$datos/enviados/parte 10.mpg"
abrir_con "$enviar_a/Tarviq.lnk" "$datos/enviados.mpg" "$datos/enviados/parte 2.mpg" "$datos/enviados/parte 10.mpg"
echo "Send to: parte 10.mpg and parte 2.mpg listed as parte 2, parte 10, and joined so"
head -c 50001 /dev/urandom > "$datos/a b/x.mpg"
head -c 40001 /dev/urandom > "$datos/a b/y.mpg"
abrir_con "$menu" "$datos/del menu.mpg" "$datos/a b/x.mpg" "$datos/a b/y.mpg"
echo "dropped on the Start-menu entry: y.mpg and x.mpg listed as x, y, and joined so"
"$wineserver" -k 2> /dev/null || true
"$wineserver" -w 2> /dev/null || true

# The uninstaller runs from a copy of itself, so that it can remove itself.
"$wine" "$programas/Desinstalar.exe" /S
"$wineserver" -w
[ ! -e "$programas" ] || fallo "left behind: $(find "$programas")"
[ ! -e "$menu" ] || fallo "the Start-menu entry was left behind"
[ ! -e "$enviar_a/Tarviq.lnk" ] || fallo "the Send to entry was left behind"
[ "$(ls -A "$enviar_a")" = "Otro programa.lnk" ] || fallo "the Send to folder holds: $(ls -A "$enviar_a")"
cmp "$carpeta/otro-antes" "$enviar_a/Otro programa.lnk" || fallo "the user's own Send to entry changed"
! "$wine" reg query "$clave" > /dev/null 2>&1 || fallo "still listed among the installed programs"
echo "uninstalled: nothing left, the user's own Send to entry as it was"
