#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The set-up on a machine that lacks packages. A user who is not root and
# has no sudo is told the one apt-get command to run as root, and the
# scripts stop: scripts/run asks only for what building and running need,
# scripts/test, scripts/bench and scripts/package add their own. Through
# sudo, apt-get still gets DEBIAN_FRONTEND; as root, apt-get runs directly.
# scripts/package puts the package into a nested folder that does not
# exist yet. dpkg-query, apt-get, sudo, cmake and cpack
# are stand-ins that record how they were called; the unprivileged runs are
# made as nobody when the test runs as root.
# Usage: preparacion.sh SOURCE_DIR
set -euo pipefail
fuente=$1

if [ "$(id -u)" -eq 0 ] && ! command -v setpriv > /dev/null; then
    echo "SKIP: setpriv not found (package util-linux); cannot run the set-up as another user"
    exit 77
fi

temporal=$(mktemp -d)
trap 'rm -rf "$temporal"' EXIT
fallo() { echo "FAIL: $*" >&2; exit 1; }

arbol=$temporal/arbol
bin=$temporal/bin
registro=$temporal/registro
instalado=$temporal/instalado
con_sudo=$temporal/con-sudo
mkdir -p "$arbol/scripts" "$bin" "$con_sudo"
for script in preparar.sh run test bench package; do
    cp "$fuente/scripts/$script" "$arbol/scripts/"
done
for herramienta in bash dirname env grep id nproc realpath; do
    ln -s "$(command -v "$herramienta")" "$bin/$herramienta"
done

# Nothing is installed until the marker file exists.
cat > "$bin/dpkg-query" << EOF
#!/bin/sh
[ -e "$instalado" ] && echo 'install ok installed'
EOF
cat > "$bin/apt-get" << EOF
#!/bin/sh
echo "apt-get DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-} \$*" >> "$registro"
EOF
# Like sudo's env_reset: the command gets a clean environment.
cat > "$con_sudo/sudo" << EOF
#!/bin/sh
echo "sudo \$*" >> "$registro"
exec /usr/bin/env -i PATH="\$PATH" "\$@"
EOF
cat > "$bin/cmake" << EOF
#!/bin/sh
echo "cmake \$*" >> "$registro"
EOF
# Makes a package in the folder after -B.
cat > "$bin/cpack" << 'EOF'
#!/bin/sh
while [ $# -gt 0 ]; do
    [ "$1" = -B ] && : > "$2/tarviq_9.9.9_prueba.deb"
    shift
done
EOF
chmod 755 "$bin"/dpkg-query "$bin"/apt-get "$bin"/cmake "$bin"/cpack "$con_sudo/sudo"
chmod -R a+rX "$temporal"
: > "$registro"
chmod a+w "$registro"

source "$fuente/scripts/preparar.sh"

# Runs `bash -c "$1"` from the copied scripts folder with only the
# stand-ins and a few tools on the PATH ($3 added), as nobody if this test
# runs as root and $2 is not root.
ejecutar() {
    local usuario=()
    [ "$2" = root ] || [ "$(id -u)" -ne 0 ] || usuario=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    (cd "$arbol/scripts" && "${usuario[@]}" /usr/bin/env -i PATH="$bin${3:+:$3}" HOME=/ bash -c "$1") \
        > "$temporal/dijo" 2>&1
}
# The install step alone, as scripts/run makes it.
instalar() { ejecutar 'source ./preparar.sh && instalar_lo_que_falta' "$@"; }

# Not root, no sudo: each script names what it needs in the one command to
# run as root, and stops before anything runs.
pide() {
    local script=$1
    shift
    if ejecutar "bash ./$script" usuario ""; then
        fallo "scripts/$script went on without sudo: $(cat "$temporal/dijo")"
    fi
    grep -qxF "    apt-get install --no-install-recommends $*" "$temporal/dijo" ||
        fallo "scripts/$script does not ask for exactly $*: $(cat "$temporal/dijo")"
    grep -qF "./$script again" "$temporal/dijo" || fallo "it does not say what to run again: $(cat "$temporal/dijo")"
    [ ! -s "$registro" ] || fallo "something ran: $(cat "$registro")"
}
pide run "${paquetes[@]}"
pide test "${paquetes[@]}" "${paquetes_de_prueba[@]}"
pide bench "${paquetes[@]}" "${paquetes_de_medida[@]}"
pide package "${paquetes[@]}" "${paquetes_del_paquete[@]}"
# Starting the program installs no test or benchmark tool.
for herramienta in xvfb weston lintian appstream desktop-file-utils dpkg-dev ffmpeg valgrind strace; do
    case " ${paquetes[*]} " in
        *" $herramienta "*) fallo "scripts/run installs $herramienta" ;;
    esac
done

# Not root, with sudo: DEBIAN_FRONTEND crosses sudo's clean environment.
instalar usuario "$con_sudo" || fallo "the install step failed: $(cat "$temporal/dijo")"
grep -qxF "apt-get DEBIAN_FRONTEND=noninteractive install -y -qq --no-install-recommends ${paquetes[*]}" \
    "$registro" || fallo "apt-get install did not run through sudo with DEBIAN_FRONTEND: $(cat "$registro")"
grep -q "^sudo env DEBIAN_FRONTEND=noninteractive apt-get install" "$registro" ||
    fallo "apt-get install did not go through sudo: $(cat "$registro")"

# Root: apt-get directly, never sudo.
if [ "$(id -u)" -eq 0 ]; then
    : > "$registro"
    instalar root "$con_sudo" || fallo "the install step failed as root: $(cat "$temporal/dijo")"
    grep -qxF "apt-get DEBIAN_FRONTEND=noninteractive install -y -qq --no-install-recommends ${paquetes[*]}" \
        "$registro" || fallo "apt-get install did not run as root with DEBIAN_FRONTEND: $(cat "$registro")"
    ! grep -q "^sudo" "$registro" || fallo "root went through sudo: $(cat "$registro")"
fi

# scripts/package into a nested folder, given relative, that does not exist.
touch "$instalado"
(cd "$temporal" && TARVIQ_BUILD_DIR=$temporal/build PATH="$bin:$PATH" \
    bash "$arbol/scripts/package" salida/nueva/carpeta > "$temporal/dijo" 2>&1) ||
    fallo "scripts/package failed: $(cat "$temporal/dijo")"
paquete=$temporal/salida/nueva/carpeta/tarviq_9.9.9_prueba.deb
[ -f "$paquete" ] || fallo "no $paquete; scripts/package said: $(cat "$temporal/dijo")"
grep -qxF "Package: $paquete" "$temporal/dijo" || fallo "it does not name $paquete: $(cat "$temporal/dijo")"
echo "PASS"
