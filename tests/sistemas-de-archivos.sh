#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The rows of tst_fallos in which another program replaces or changes the
# join's destination, with the temporary folder on another file system:
# xfs or btrfs on a loop device, tmpfs, overlayfs with its layers on the
# disk, ext4 through fuse2fs or exFAT through exfat-fuse (both FUSE). The
# destination's identity must hold on each, whether or not it hands a
# removed file's number to the next new file at once; the last line says
# which it does.
#
# The file system is mounted in a mount namespace of the script's own, so
# no other process sees it, and unmounted on any exit; a loop device goes
# with its mount. Skips (77), saying why, where the file system cannot be
# had: a missing tool or kernel module, no namespace, not root (tmpfs and
# overlayfs are then mounted in a user namespace).
#
# Usage: sistemas-de-archivos.sh SYSTEM TST_FALLOS
#   SYSTEM: xfs, btrfs, tmpfs, overlayfs, fuse2fs or exfat-fuse
set -euo pipefail
sistema=$1
prueba=$2

saltar() {
    echo "SKIP: $sistema: $*"
    exit 77
}

case $sistema in
    xfs | btrfs | tmpfs | overlayfs | fuse2fs | exfat-fuse) ;;
    *)
        echo "unknown file system: $sistema" >&2
        exit 2
        ;;
esac

# First into a mount namespace of its own, then this script again there.
if [ -z "${TARVIQ_EN_SU_ESPACIO:-}" ]; then
    command -v unshare > /dev/null || saltar "unshare not found (package util-linux)"
    if [ "$(id -u)" -eq 0 ]; then
        espacio=(unshare -m --propagation private)
    elif [ "$sistema" = tmpfs ] || [ "$sistema" = overlayfs ]; then
        espacio=(unshare -Urm --propagation private)
    else
        saltar "mounting a loop device or a FUSE file system needs root"
    fi
    fallo=$("${espacio[@]}" true 2>&1) || saltar "no mount namespace of our own (${espacio[*]}): $fallo"
    TARVIQ_EN_SU_ESPACIO=1 exec "${espacio[@]}" bash "$0" "$@"
fi

tiene() {
    command -v "$1" > /dev/null || saltar "$1 not found (package $2)"
}
en_el_nucleo() {
    grep -qw "$1" /proc/filesystems || saltar "this kernel has no $1 (it is not in /proc/filesystems)"
}
[ "$sistema" != fuse2fs ] && [ "$sistema" != exfat-fuse ] || [ -c /dev/fuse ] || saltar "no /dev/fuse here"

# The images and overlayfs's layers are on the disk, beside the mount point.
carpeta=$(mktemp -d)
montaje=$carpeta/montaje
mkdir "$montaje"
limpiar() {
    # A FUSE daemon ends once its mount is gone. A mount that will not go
    # keeps its files: nothing is removed through it.
    if mountpoint -q "$montaje"; then
        umount "$montaje" 2> /dev/null || umount -l "$montaje" || true
    fi
    mountpoint -q "$montaje" || rm -rf --one-file-system "$carpeta"
}
trap limpiar EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# montar MOUNT-ARGUMENTS...: mounts on $montaje, or skips with mount's words.
montar() {
    local fallo
    fallo=$(mount "$@" "$montaje" 2>&1) || saltar "mount $*: $fallo"
}

imagen=$carpeta/imagen
case $sistema in
    xfs)
        tiene mkfs.xfs xfsprogs
        en_el_nucleo xfs
        # The smallest xfs that mkfs.xfs makes; sparse, so it takes little disk.
        truncate -s 300M "$imagen"
        mkfs.xfs -q "$imagen"
        montar -o loop "$imagen"
        ;;
    btrfs)
        tiene mkfs.btrfs btrfs-progs
        en_el_nucleo btrfs
        truncate -s 128M "$imagen"
        mkfs.btrfs -q "$imagen" > /dev/null
        montar -o loop "$imagen"
        ;;
    tmpfs)
        montar -t tmpfs -o size=64m tarviq
        ;;
    overlayfs)
        en_el_nucleo overlay
        mkdir "$carpeta/abajo" "$carpeta/arriba" "$carpeta/trabajo"
        opciones=lowerdir=$carpeta/abajo,upperdir=$carpeta/arriba,workdir=$carpeta/trabajo
        # In a user namespace, overlayfs keeps its own attributes in user.*.
        [ "$(id -u)" -eq 0 ] && [ -z "$(grep -v '^ *0 *0 ' /proc/self/uid_map)" ] || opciones+=,userxattr
        montar -t overlay -o "$opciones" tarviq
        ;;
    fuse2fs)
        tiene fuse2fs fuse2fs
        tiene mkfs.ext4 e2fsprogs
        truncate -s 64M "$imagen"
        mkfs.ext4 -q -F "$imagen"
        fallo=$(fuse2fs "$imagen" "$montaje" 2>&1) || saltar "fuse2fs: $fallo"
        ;;
    exfat-fuse)
        tiene mkfs.exfat exfatprogs
        tiene mount.exfat-fuse exfat-fuse
        truncate -s 64M "$imagen"
        mkfs.exfat "$imagen" > /dev/null
        montar -t exfat-fuse -o loop "$imagen"
        ;;
esac
mountpoint -q "$montaje" || saltar "nothing is mounted on $montaje"

export TMPDIR=$montaje/tmp
mkdir "$TMPDIR"
echo "$sistema: the temporary folder is on $(findmnt -n -o FSTYPE,SOURCE --target "$TMPDIR")"

estado=0
"$prueba" otroArchivoEnElNombreDelDestino elDestinoCambiaSinQueOtroLoSustituya > "$carpeta/salida" 2>&1 || estado=$?
cat "$carpeta/salida"
if grep -q 'shows nothing here' "$carpeta/salida"; then
    echo "$sistema: a removed file's number goes to no new file at once"
else
    echo "$sistema: a removed file's number goes to the next new file at once"
fi
exit "$estado"
