# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the scripts: installs what is missing, then configures and
# builds into build/. Sourced, not run.

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
carpeta_build=${TARVIQ_BUILD_DIR:-$raiz/build}

# What building and running the program need: scripts/run installs these
# and nothing more; every other script adds its own list to them.
paquetes=(
    cmake make g++ pkg-config
    qt6-base-dev qt6-translations-l10n libgl-dev
    libjpeg62-turbo-dev libxcb1-dev
    fonts-liberation2 fonts-dejavu-core
    # The help and the About window's links open with the desktop's
    # handler; on Wayland the windows show through Qt's own plugin.
    xdg-utils qt6-wayland
)
# scripts/package: CPack's DEB generator runs dpkg-shlibdeps and file.
paquetes_del_paquete=(dpkg-dev file)
# scripts/test: the package and its checks (desktop-file-validate,
# lintian on the .deb, appstreamcli on its metainfo), the window suites
# once more on a real X server and under a Wayland compositor, GTK's file
# dialogs played by a person, from Qt's GTK theme and through the desktop
# portal (a window manager, keys and clicks, a session bus, and what a
# screen reader reads of the dialog), and the file systems the join's
# destination is tried on: xfs and btrfs images, ext4 and exFAT through
# FUSE, and FAT32 (through FUSE where the kernel has no FAT of its own);
# ffmpeg makes the real clips the header reader is checked on, and its
# ffprobe their figures.
paquetes_de_prueba=(
    "${paquetes_del_paquete[@]}" desktop-file-utils lintian appstream
    xvfb weston
    qt6-gtk-platformtheme qt6-xdgdesktopportal-platformtheme xdg-desktop-portal-gtk
    openbox xdotool dbus-daemon dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0
    # tst_avance_fuera: another program's window (xmessage) and what a
    # taskbar reads of the main window (xprop); instalacion: GLib's
    # launcher, which starts the menu entry with files (gio).
    x11-utils libglib2.0-bin
    xfsprogs btrfs-progs fuse2fs exfat-fuse exfatprogs dosfstools fusefat
    ffmpeg
    # tst_reloj: GStreamer's figures for program streams joined with their clock run on.
    gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
    gstreamer1.0-plugins-ugly gstreamer1.0-libav
)
# scripts/test: the duration fix for joined MP3s, on clips lame makes,
# measured by GStreamer (its discoverer, MP3 parser and decoders) and by
# mpg123 beside ffprobe.
paquetes_de_prueba+=(
    lame mpg123 gstreamer1.0-plugins-base-apps gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    gstreamer1.0-plugins-ugly
)
# scripts/bench: the display servers it measures on, ffmpeg, which makes
# its MPEG and is timed beside the join, and valgrind and strace, which
# count the instructions and the system calls of its verdict.
paquetes_de_medida=(xvfb weston ffmpeg valgrind strace)

# instalar_lo_que_falta [PACKAGE...]: what the program needs, and these.
instalar_lo_que_falta() {
    local faltan=()
    for p in "${paquetes[@]}" "$@"; do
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

# configurar [CMAKE OPTION...]
configurar() {
    local extra=()
    # CI builds strictly: a warning fails it.
    [ "${CI:-}" = true ] && extra+=(-DTARVIQ_WARNINGS_AS_ERRORS=ON)
    cmake -S "$raiz" -B "$carpeta_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" "$@"
}

# construir [CMAKE OPTION...]: configures, then builds everything.
construir() {
    configurar "$@"
    cmake --build "$carpeta_build" -j "$(nproc)"
}
