#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer under Wine, as a user's silent install: it puts the
# program in Program Files with a Start-menu entry and an uninstaller that
# the system lists; the installed Tarviq.exe shows its main window on an X
# server of its own; the silent uninstall takes all of it away again.
#   instalador-windows.sh SETUP.EXE
set -euo pipefail
instalador=$(realpath "$1")
raiz=$(cd "$(dirname "$0")/.." && pwd)
source "$raiz/scripts/pantallas.sh"
source "$raiz/scripts/windows-comun.sh"

carpeta=$(mktemp -d "$raiz/build-windows-instalador.XXXXXX")
trap 'parar_servidores; "$wineserver" -k 2>/dev/null || true; rm -rf "$carpeta"' EXIT
export WINEPREFIX=$carpeta/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
mkdir -p "$carpeta/x"
iniciar_xvfb "$carpeta/x" 600 || { cat "$carpeta/x/xvfb.log" >&2; exit 1; }
export DISPLAY=$xvfb_pantalla

fallo() { echo "FAIL: $*" >&2; exit 1; }
programas="$WINEPREFIX/drive_c/Program Files/Tarviq"
clave='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarviq'

"$wine" "$instalador" /S
"$wineserver" -w
for archivo in Tarviq.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
    styles/qwindowsvistastyle.dll translations/qtbase_es.qm qt.conf Ayuda.txt LICENSE.txt Desinstalar.exe; do
    [ -f "$programas/$archivo" ] || fallo "not installed: $archivo"
done
[ -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarviq.lnk" ] ||
    fallo "no Start-menu entry"
"$wine" reg query "$clave" /v UninstallString 2>/dev/null | grep -q 'Desinstalar.exe' ||
    fallo "no uninstaller among the installed programs"
echo "installed: $(ls "$programas" | wc -l) entries, Start-menu entry, uninstaller registered"

# Started from its folder, as the Start-menu entry starts it.
(cd "$programas" && WINEQT_QPA_PLATFORM=windows "$wine" Tarviq.exe > "$carpeta/tarviq.log" 2>&1 &)
for _ in $(seq 600); do
    xwininfo -root -tree 2>/dev/null | grep -q 'TARVIQ v1.2' && break
    sleep 0.1
done
xwininfo -root -tree | grep -q 'TARVIQ v1.2' || { cat "$carpeta/tarviq.log" >&2; fallo "no main window"; }
echo "the installed Tarviq.exe shows its main window"
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true

# The uninstaller runs from a copy of itself, so that it can remove itself.
"$wine" "$programas/Desinstalar.exe" /S
"$wineserver" -w
[ ! -e "$programas" ] || fallo "left behind: $(ls "$programas")"
! "$wine" reg query "$clave" > /dev/null 2>&1 || fallo "still listed among the installed programs"
echo "uninstalled"
