#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --install` into a temporary prefix (with a space in it): the tree
# holds the program, the menu entry, the icons, the help, the manual pages,
# the metainfo and the package's documents, the menu entry starts the
# installed program in the folder that holds the help, hands it the files
# chosen in a file manager as GLib's launcher expands its Exec line, and
# the program finds the help from any other folder too.
# Usage: instalacion.sh BUILD_DIR SOURCE_DIR AYUDA_INSTALADA CON_ARGUMENTOS
# (CON_ARGUMENTOS: the program that prints the list it was started with)
set -euo pipefail
build=$1
fuente=$2
ayudante=$3
con_argumentos=$4

temporal=$(mktemp -d)
trap 'rm -rf "$temporal"' EXIT
prefijo="$temporal/prefijo con espacio"

fallo() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefijo" > "$temporal/instalar.log" ||
    { cat "$temporal/instalar.log"; fallo "cmake --install failed"; }

# Nothing more and nothing less.
esperados=(
    bin/tarviq
    share/applications/tarviq.desktop
    share/icons/hicolor/16x16/apps/tarviq.png
    share/icons/hicolor/32x32/apps/tarviq.png
    share/icons/hicolor/48x48/apps/tarviq.png
    share/icons/hicolor/64x64/apps/tarviq.png
    share/icons/hicolor/128x128/apps/tarviq.png
    share/icons/hicolor/256x256/apps/tarviq.png
    share/icons/hicolor/scalable/apps/tarviq.svg
    share/tarviq/Ayuda.txt
    share/man/man1/tarviq.1.gz
    share/man/es/man1/tarviq.1.gz
    share/metainfo/net.example.tarviq.metainfo.xml
    share/doc/tarviq/copyright
    share/doc/tarviq/changelog.gz
    share/lintian/overrides/tarviq
)
instalados=$(cd "$prefijo" && find . -type f | sed 's|^\./||' | sort)
[ "$instalados" = "$(printf '%s\n' "${esperados[@]}" | sort)" ] ||
    fallo "installed files differ from the expected ones:
$(diff <(printf '%s\n' "${esperados[@]}" | sort) <(echo "$instalados") || true)"

[ -x "$prefijo/bin/tarviq" ] || fallo "bin/tarviq is not executable"
cmp -s "$fuente/Ayuda.txt" "$prefijo/share/tarviq/Ayuda.txt" || fallo "Ayuda.txt differs from the source's"
cmp -s "$fuente/packaging/copyright" "$prefijo/share/doc/tarviq/copyright" || fallo "the copyright file differs from the source's"
zcmp -s "$fuente/packaging/changelog" "$prefijo/share/doc/tarviq/changelog.gz" || fallo "changelog.gz is not the source's changelog"
cmp -s "$fuente/resources/icons/tarviq-48.png" "$prefijo/share/icons/hicolor/48x48/apps/tarviq.png" ||
    fallo "the 48x48 icon is not the 48 pixel picture"

entrada="$prefijo/share/applications/tarviq.desktop"
# The installed program, given the files chosen in a file manager.
grep -qxF "Exec=\"$prefijo/bin/tarviq\" %F" "$entrada" ||
    fallo "Exec does not start the installed program with the files: $(grep '^Exec=' "$entrada")"
grep -qxF "MimeType=video/mpeg;audio/mpeg;" "$entrada" || fallo "the types it joins: $(grep '^MimeType=' "$entrada")"
grep -qxF "Path=$prefijo/share/tarviq" "$entrada" || fallo "Path is not the help's folder: $(grep '^Path=' "$entrada")"
grep -qxF "Icon=tarviq" "$entrada" || fallo "Icon is not the theme's tarviq"
grep -qxF "Categories=AudioVideo;AudioVideoEditing;" "$entrada" || fallo "unexpected categories"

# "Ayuda" opens Ayuda.txt of the working folder when there is one, and the
# installed help from anywhere else. The program's own main with a routine
# that presses "Ayuda" runs from the prefix's bin folder, as the program does.
cp "$ayudante" "$prefijo/bin/tarviq-ayuda"
mkdir "$temporal/con ayuda" "$temporal/sin ayuda"
echo "otra ayuda" > "$temporal/con ayuda/Ayuda.txt"
pulsar_ayuda() { (cd "$1" && QT_QPA_PLATFORM=offscreen "$prefijo/bin/tarviq-ayuda" 2> /dev/null); }
abre=$(pulsar_ayuda "$temporal/sin ayuda")
[ "$abre" = "abre: $(realpath "$prefijo")/share/tarviq/Ayuda.txt" ] ||
    fallo "from a folder without Ayuda.txt, Ayuda did not open the installed help: $abre"
abre=$(pulsar_ayuda "$temporal/con ayuda")
[ "$abre" = "abre: Ayuda.txt" ] || fallo "from a folder with Ayuda.txt, Ayuda did not open that one: $abre"
rm "$prefijo/share/tarviq/Ayuda.txt"
abre=$(pulsar_ayuda "$temporal/sin ayuda")
[ "$abre" = "caja: No se encuentra el archivo de ayuda: Ayuda.txt" ] ||
    fallo "with no help anywhere, Ayuda did not say so: $abre"

if ! command -v desktop-file-validate > /dev/null; then
    echo "SKIP: desktop-file-validate not found (package desktop-file-utils); the desktop file was not validated"
    exit 77
fi
desktop-file-validate "$entrada" || fallo "desktop-file-validate rejects $entrada"

# Files opened with Tarviq from a file manager: GLib's launcher, which
# GNOME's file manager uses, expands the entry's Exec line with them. The
# entry is the installed one, with the program that prints its list in
# place of the installed program.
if command -v gio > /dev/null; then
    lanzar="$temporal/abrir con"
    mkdir "$lanzar"
    printf x > "$lanzar/parte 10.mpg"
    printf y > "$lanzar/parte 2.mpg"
    sed "s|^Exec=\"$prefijo/bin/tarviq\"|Exec=\"$con_argumentos\"|" "$entrada" > "$lanzar/tarviq.desktop"
    QT_QPA_PLATFORM=offscreen gio launch "$lanzar/tarviq.desktop" "$lanzar/parte 10.mpg" "$lanzar/parte 2.mpg" \
        > "$lanzar/salida" 2>&1 || fallo "gio launch failed: $(cat "$lanzar/salida")"
    # The program goes on after gio has returned: its list comes when it
    # has read its entries.
    esperada=$(printf 'lista:\t%s\t%s' "$lanzar/parte 2.mpg" "$lanzar/parte 10.mpg")
    for _ in $(seq 600); do
        grep -qxF "$esperada" "$lanzar/salida" && break
        sleep 0.1
    done
    grep -qxF "$esperada" "$lanzar/salida" ||
        fallo "the menu entry, started with two files, did not list them in natural order: $(cat "$lanzar/salida")"
else
    echo "SKIP: gio not found (package libglib2.0-bin); the menu entry was not started with files"
fi
echo "PASS: installed tree under $prefijo"
