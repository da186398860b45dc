# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the scripts that build Tarviq for 64-bit Windows: where Qt and
# libjpeg built for Windows are kept, and how they are built the first
# time. Sourced, not run, after preparar.sh.

# Outside the clone, reused by every later build and by every clone.
cache_windows=${TARVIQ_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarviq}
qt_version=6.4.2
prefijo_windows=$cache_windows/windows-x64-qt$qt_version
toolchain_windows=$raiz/cmake/mingw64.cmake

# scripts/windows: the cross compiler and the installer's tools.
paquetes_windows=(
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 ninja-build
    # apt-get source unpacks with dpkg-source; Qt's configure is a Perl
    # script in part.
    dpkg-dev xz-utils perl
    # NSIS makes the installer, icotool the program's icon.
    nsis icoutils
)
# scripts/test-windows adds Wine, the X server the windows platform draws
# on under Wine, a window manager for it, and xdotool and xmodmap, which
# drive the installed program as a person would.
paquetes_windows_prueba=(wine64 xvfb xauth x11-utils x11-xserver-utils openbox xdotool)

# Runs apt-get with a source list of its own, of deb-src lines for the
# Debian mirror this machine already installs from: the machine's own
# sources are left as they are.
apt_de_fuentes() {
    local carpeta=$cache_windows/apt
    if [ ! -s "$carpeta/sources.list" ]; then
        mkdir -p "$carpeta/lists/partial" "$carpeta/archives/partial"
        # "500 http://deb.debian.org/debian bookworm/main amd64 Packages"
        apt-cache policy qt6-base-dev | awk '$2 ~ /^https?:/ && $NF == "Packages" {
            split($3, s, "/"); print "deb-src", $2, s[1], s[2] }' | sort -u > "$carpeta/sources.list"
        [ -s "$carpeta/sources.list" ] || { echo "No Debian mirror found for qt6-base-dev" >&2; return 1; }
    fi
    apt-get -q -o Dir::Etc::SourceList="$carpeta/sources.list" -o Dir::Etc::SourceParts=/nonexistent \
        -o Dir::State::Lists="$carpeta/lists" -o Dir::Cache="$carpeta" "$@"
}

# Unpacks Debian's source of package $1 at version $2 into $3 (the checksums
# are checked against the signed Sources index by apt-get).
fuente_debian() {
    local paquete=$1 version=$2 destino=$3
    rm -rf "$destino" && mkdir -p "$destino"
    apt_de_fuentes update -qq
    (cd "$destino" && apt_de_fuentes source -qq "$paquete=$version" > /dev/null)
}

version_debian() {
    dpkg-query -W -f='${Version}' "$1" 2>/dev/null ||
        apt-cache policy "$1" | awk '/Candidate:/ { print $2 }'
}

# Qt's core, GUI, widgets and test modules and the plugins the program
# loads, built once from Debian's own source of qt6-base (the same version
# as the Linux build), and libjpeg-turbo from Debian's source, into
# $prefijo_windows. A build that did not finish is started again.
construir_dependencias_windows() {
    [ -f "$prefijo_windows/.completo" ] && return 0
    local trabajo=$cache_windows/trabajo inicio=$SECONDS
    mkdir -p "$trabajo"
    echo "Building Qt $qt_version and libjpeg for Windows into $prefijo_windows (about 20 minutes on 2 cores)"

    fuente_debian libjpeg-turbo "$(version_debian libjpeg62-turbo-dev)" "$trabajo/jpeg"
    cmake -S "$trabajo"/jpeg/libjpeg-turbo-*/ -B "$trabajo/jpeg/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain_windows" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefijo_windows" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF \
        -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF > "$trabajo/jpeg.log"
    nice cmake --build "$trabajo/jpeg/build" >> "$trabajo/jpeg.log"
    cmake --install "$trabajo/jpeg/build" >> "$trabajo/jpeg.log"

    fuente_debian qt6-base "$(version_debian qt6-base-dev)" "$trabajo/qt"
    local fuente
    fuente=$(echo "$trabajo"/qt/qt6-base-*/)
    # Without Direct2D, Qt 6.4's windows platform plugin still refers to the
    # DirectWrite font database that only a Direct2D build compiles.
    sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
        "$fuente/src/plugins/platforms/windows/qwindowsintegration.cpp"
    mkdir -p "$trabajo/qt/build"
    # Only what the program and its tests use. tabletevent's header is not in
    # Debian's source; the image formats are Qt's own copies, built in.
    (cd "$trabajo/qt/build" && "$fuente/configure" -prefix "$prefijo_windows" \
        -xplatform win32-g++ -qt-host-path /usr -release -shared \
        -nomake examples -nomake tests \
        -no-opengl -no-dbus -no-feature-network -no-feature-sql -no-feature-printsupport \
        -no-feature-concurrent -no-feature-xml -no-feature-tabletevent -no-feature-vulkan \
        -no-feature-direct2d -no-icu -no-zstd -no-pkg-config \
        -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype \
        -- -DCMAKE_TOOLCHAIN_FILE="$toolchain_windows" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) > "$trabajo/qt-configure.log"
    nice cmake --build "$trabajo/qt/build" --parallel "$(nproc)" > "$trabajo/qt-build.log"
    cmake --install "$trabajo/qt/build" > "$trabajo/qt-install.log"

    rm -rf "$trabajo"
    echo "$(( (SECONDS - inicio) / 60 )) minutes" > "$prefijo_windows/.completo"
    echo "Qt and libjpeg for Windows built in $(cat "$prefijo_windows/.completo")"
}

# Where Debian's Wine keeps its 64-bit loader (the wine package, which
# would put it on the PATH, also wants the 32-bit one).
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# construir_para_windows CARPETA [CMAKE OPTIONS...]
# Configures and builds this tree for Windows into CARPETA, against the
# cached Qt and libjpeg, with Debian's own Qt tools (moc, uic, rcc) for the
# steps that run here.
construir_para_windows() {
    local carpeta=$1
    shift
    cmake -S "$raiz" -B "$carpeta" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain_windows" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$prefijo_windows" -DCMAKE_FIND_ROOT_PATH="$prefijo_windows" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" "$@"
    cmake --build "$carpeta" -j "$(nproc)"
}
