#!/usr/bin/env bash
# `cmake --install` into a temporary prefix (with a space in it): the tree
# holds the program, the menu entry, the icons and the help, and the menu
# entry starts the installed program in the folder that holds the help.
# Usage: instalacion.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
fuente=$2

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
)
instalados=$(cd "$prefijo" && find . -type f | sed 's|^\./||' | sort)
[ "$instalados" = "$(printf '%s\n' "${esperados[@]}" | sort)" ] ||
    fallo "installed files differ from the expected ones:
$(diff <(printf '%s\n' "${esperados[@]}" | sort) <(echo "$instalados") || true)"

[ -x "$prefijo/bin/tarviq" ] || fallo "bin/tarviq is not executable"
cmp -s "$fuente/Ayuda.txt" "$prefijo/share/tarviq/Ayuda.txt" || fallo "Ayuda.txt differs from the source's"
cmp -s "$fuente/resources/icons/tarviq-48.png" "$prefijo/share/icons/hicolor/48x48/apps/tarviq.png" ||
    fallo "the 48x48 icon is not the 48 pixel picture"

entrada="$prefijo/share/applications/tarviq.desktop"
grep -qxF "Exec=\"$prefijo/bin/tarviq\"" "$entrada" || fallo "Exec does not start the installed program: $(grep '^Exec=' "$entrada")"
grep -qxF "Path=$prefijo/share/tarviq" "$entrada" || fallo "Path is not the help's folder: $(grep '^Path=' "$entrada")"
grep -qxF "Icon=tarviq" "$entrada" || fallo "Icon is not the theme's tarviq"
grep -qxF "Categories=AudioVideo;AudioVideoEditing;" "$entrada" || fallo "unexpected categories"

if ! command -v desktop-file-validate > /dev/null; then
    echo "SKIP: desktop-file-validate not found (package desktop-file-utils); the desktop file was not validated"
    exit 77
fi
desktop-file-validate "$entrada" || fallo "desktop-file-validate rejects $entrada"
echo "PASS: installed tree under $prefijo"
