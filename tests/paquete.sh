#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as scripts/package makes it: its standard file name,
# its control fields (with the libraries dpkg-shlibdeps found), its files,
# a menu entry that passes desktop-file-validate, the project's version in
# its changelog, manual pages and metainfo, no error or warning from
# lintian, and metainfo that appstreamcli validates.
# Usage: paquete.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2

for herramienta in cpack dpkg dpkg-deb dpkg-shlibdeps desktop-file-validate; do
    if ! command -v "$herramienta" > /dev/null; then
        echo "SKIP: $herramienta not found (packages dpkg-dev and desktop-file-utils); no package was built"
        exit 77
    fi
done

temporal=$(mktemp -d)
trap 'rm -rf "$temporal"' EXIT
fallo() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$temporal" > "$temporal/cpack.log" 2>&1 ||
    { cat "$temporal/cpack.log"; fallo "cpack failed"; }

paquete="$temporal/tarviq_${version}_$(dpkg --print-architecture).deb"
[ -f "$paquete" ] || fallo "no $(basename "$paquete"); cpack made: $(ls "$temporal")"

campo() { dpkg-deb -f "$paquete" "$1"; }
[ "$(campo Package)" = tarviq ] || fallo "Package: $(campo Package)"
[ "$(campo Version)" = "$version" ] || fallo "Version: $(campo Version)"
[[ "$(campo Maintainer)" == *@example.org* ]] || fallo "Maintainer: $(campo Maintainer)"
dependencias=$(campo Depends)
for biblioteca in libqt6widgets6 libqt6gui6 libqt6core6 libjpeg62-turbo libc6; do
    [[ "$dependencias" == *"$biblioteca "* ]] || fallo "Depends lacks $biblioteca: $dependencias"
done

listado=$(dpkg-deb -c "$paquete")
contenido=$(awk '{print $NF}' <<< "$listado")
for archivo in \
    ./usr/bin/tarviq \
    ./usr/share/applications/tarviq.desktop \
    ./usr/share/icons/hicolor/16x16/apps/tarviq.png \
    ./usr/share/icons/hicolor/32x32/apps/tarviq.png \
    ./usr/share/icons/hicolor/48x48/apps/tarviq.png \
    ./usr/share/icons/hicolor/64x64/apps/tarviq.png \
    ./usr/share/icons/hicolor/128x128/apps/tarviq.png \
    ./usr/share/icons/hicolor/256x256/apps/tarviq.png \
    ./usr/share/icons/hicolor/scalable/apps/tarviq.svg \
    ./usr/share/tarviq/Ayuda.txt \
    ./usr/share/man/man1/tarviq.1.gz \
    ./usr/share/man/es/man1/tarviq.1.gz \
    ./usr/share/metainfo/net.example.tarviq.metainfo.xml \
    ./usr/share/doc/tarviq/copyright \
    ./usr/share/doc/tarviq/changelog.gz \
    ./usr/share/lintian/overrides/tarviq; do
    grep -qxF "$archivo" <<< "$contenido" || fallo "the package lacks $archivo"
done
# Files owned by root, the program executable by all.
awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' <<< "$listado" || fallo "files not owned by root"
grep -q '^-rwxr-xr-x .* \./usr/bin/tarviq$' <<< "$listado" || fallo "usr/bin/tarviq is not rwxr-xr-x"

dpkg-deb -x "$paquete" "$temporal/raiz"
entrada="$temporal/raiz/usr/share/applications/tarviq.desktop"
grep -qxF "Exec=/usr/bin/tarviq %F" "$entrada" || fallo "Exec: $(grep '^Exec=' "$entrada")"
grep -qxF "MimeType=video/mpeg;audio/mpeg;" "$entrada" || fallo "MimeType: $(grep '^MimeType=' "$entrada")"
grep -qxF "Path=/usr/share/tarviq" "$entrada" || fallo "Path: $(grep '^Path=' "$entrada")"
desktop-file-validate "$entrada" || fallo "desktop-file-validate rejects the package's desktop file"

# The release is the one the project's version names, everywhere it shows.
raiz="$temporal/raiz/usr/share"
metainfo="$raiz/metainfo/net.example.tarviq.metainfo.xml"
ultima=$(zcat "$raiz/doc/tarviq/changelog.gz" | sed -n 1p)
[[ "$ultima" == "tarviq ($version) "* ]] || fallo "the changelog's newest entry: $ultima"
for manual in man/man1 man/es/man1; do
    cabecera=$(zcat "$raiz/$manual/tarviq.1.gz" | grep '^\.TH ' || true)
    [[ "$cabecera" =~ ^\.TH\ TARVIQ\ 1\ \"[0-9-]+\"\ \"Tarviq\ $version\" ]] ||
        fallo "$manual/tarviq.1.gz: $cabecera"
done
lanzamiento=$(grep '<release ' "$metainfo" || true)
[[ "$lanzamiento" == *"<release version=\"$version\" date="* ]] || fallo "the metainfo's release: $lanzamiento"

omitidas=()
if command -v lintian > /dev/null; then
    # Errors and warnings fail; an override that matches nothing is a warning.
    lintian --fail-on error,warning --display-info --show-overrides "$paquete" 2>&1 ||
        fallo "lintian reports errors or warnings on $(basename "$paquete")"
else
    omitidas+=("lintian not found (package lintian); the package was not checked with it")
fi
if command -v appstreamcli > /dev/null; then
    appstreamcli validate --no-net --pedantic --explain "$metainfo" ||
        fallo "appstreamcli rejects the package's metainfo"
else
    omitidas+=("appstreamcli not found (package appstream); the metainfo was not validated")
fi

echo "PASS: $(basename "$paquete")"
echo "Depends: $dependencias"
echo "$listado"
if [ ${#omitidas[@]} -gt 0 ]; then
    printf 'SKIP: %s\n' "${omitidas[@]}"
    exit 77
fi
