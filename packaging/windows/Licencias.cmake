# SPDX-License-Identifier: GPL-3.0-or-later
# The licences of what ships beside Tarviq.exe, into licencias/: Qt (LGPL
# 3.0, with the libraries it builds in), the GCC runtime (libstdc++,
# libgcc, libssp: GPL 3.0 with the runtime library exception), mingw-w64's
# winpthreads, and libjpeg-turbo, built into Tarviq.exe. Each is the
# copyright file of the Debian package whose source was built, and
# FUENTES.txt says where each source is.

set(tarviq_licencias
    "Qt|libqt6core6|qt6-base"
    "GCC|gcc-mingw-w64-base|gcc-mingw-w64"
    "mingw-w64|mingw-w64-x86-64-dev|mingw-w64"
    "libjpeg-turbo|libjpeg62-turbo|libjpeg-turbo")
set(tarviq_fuentes)
foreach(entrada ${tarviq_licencias})
    string(REPLACE "|" ";" entrada "${entrada}")
    list(GET entrada 0 nombre)
    list(GET entrada 1 paquete)
    list(GET entrada 2 fuente)
    find_file(copyright_${paquete} copyright PATHS /usr/share/doc/${paquete}
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    install(FILES ${copyright_${paquete}} DESTINATION licencias RENAME ${nombre}.txt)
    execute_process(COMMAND dpkg-query -W -f=\${source:Version} ${paquete}
                    OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(SUBSTRING ${fuente} 0 1 inicial)
    string(APPEND tarviq_fuentes
        "- ${nombre}: el paquete fuente ${fuente} de Debian, versión ${version}\n"
        "  https://deb.debian.org/debian/pool/main/${inicial}/${fuente}/\n"
        "  https://snapshot.debian.org/package/${fuente}/${version}/\n")
endforeach()
foreach(texto LGPL-3 GPL-3)
    find_file(licencia_${texto} ${texto} PATHS /usr/share/common-licenses
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    install(FILES ${licencia_${texto}} DESTINATION licencias RENAME ${texto}.txt)
endforeach()

set(TARVIQ_FUENTES ${tarviq_fuentes})
configure_file(${CMAKE_CURRENT_LIST_DIR}/FUENTES.txt.in ${PROJECT_BINARY_DIR}/packaging/FUENTES.txt @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/FUENTES.txt DESTINATION licencias)
