# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by scripts/run and scripts/test: installs what is missing, then
# configures and builds into build/. Sourced, not run.

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
carpeta_build=${TARVIQ_BUILD_DIR:-$raiz/build}

paquetes=(
    cmake make g++ pkg-config
    qt6-base-dev qt6-translations-l10n libgl-dev
    libjpeg62-turbo-dev
    fonts-liberation2 fonts-dejavu-core
    xdg-utils
    # The Debian package and its checks: CPack's DEB generator (file,
    # dpkg-shlibdeps) and desktop-file-validate.
    dpkg-dev file desktop-file-utils
    # The window suites once more on a real X server, and under a headless
    # Wayland compositor.
    xvfb xauth weston qt6-wayland
    # The package's checks: lintian on the .deb, appstreamcli on its metainfo.
    lintian appstream
)

instalar_lo_que_falta() {
    local faltan=()
    for p in "${paquetes[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$p")
    done
    [ ${#faltan[@]} -eq 0 ] && return 0
    # Debian's installer leaves sudo out when a root password is set: such a
    # user is told what to run as root instead.
    local como_root=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo > /dev/null || { pedir_a_root "${faltan[@]}"; return 1; }
        como_root=(sudo)
    fi
    echo "Installing: ${faltan[*]}"
    # sudo starts apt-get with a clean environment: the variable goes in
    # through env, after sudo.
    if ! { "${como_root[@]}" apt-get update -qq &&
        "${como_root[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends "${faltan[@]}"; }; then
        # sudo may have refused this user, too.
        [ ${#como_root[@]} -eq 0 ] || pedir_a_root "${faltan[@]}"
        return 1
    fi
}

# Says which packages are missing and the one command that installs them.
pedir_a_root() {
    {
        echo "These packages are missing: $*"
        echo "Install them as root (for example after su -), then run $0 again:"
        echo
        echo "    apt-get install --no-install-recommends $*"
    } >&2
}

construir() {
    local extra=()
    # CI builds strictly: a warning fails it.
    [ "${CI:-}" = true ] && extra+=(-DTARVIQ_WARNINGS_AS_ERRORS=ON)
    cmake -S "$raiz" -B "$carpeta_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" "$@"
    cmake --build "$carpeta_build" -j "$(nproc)"
}
