# SPDX-License-Identifier: GPL-3.0-or-later
# Run by the install step: writes tarviq.desktop for the prefix being
# installed to, which may differ from the one the build was configured with
# (`cmake --install --prefix`, or the package's /usr). Exec names the
# installed program, and Path its data folder, where the help is looked up
# by its relative name "Ayuda.txt".
#
# Set by the install rule that includes this script:
#   TARVIQ_PLANTILLA   the desktop file template
#   TARVIQ_BINDIR, TARVIQ_DATADIR   as GNUInstallDirs gives them

function(tarviq_absoluta carpeta salida)
    if(IS_ABSOLUTE "${carpeta}")
        set(${salida} "${carpeta}" PARENT_SCOPE)
    else()
        set(${salida} "${CMAKE_INSTALL_PREFIX}/${carpeta}" PARENT_SCOPE)
    endif()
endfunction()

tarviq_absoluta("${TARVIQ_BINDIR}" carpeta_programa)
tarviq_absoluta("${TARVIQ_DATADIR}" carpeta_datos)

# Desktop entry strings escape a backslash as "\\".
string(REPLACE "\\" "\\\\" TARVIQ_PATH "${carpeta_datos}/tarviq")

# Exec is a command line: a program path with characters the desktop treats
# specially is quoted, with ", `, $ and \ escaped inside the quotes, and
# every backslash doubled once more as the string escape asks. A % starts a
# field code, so it is written %%.
set(TARVIQ_EXEC "${carpeta_programa}/tarviq")
string(REPLACE "%" "%%" TARVIQ_EXEC "${TARVIQ_EXEC}")
if(TARVIQ_EXEC MATCHES "[^A-Za-z0-9_./+%@,:=-]")
    string(REPLACE "\\" "\\\\\\\\" TARVIQ_EXEC "${TARVIQ_EXEC}")
    string(REPLACE "\"" "\\\\\"" TARVIQ_EXEC "${TARVIQ_EXEC}")
    string(REPLACE "`" "\\\\`" TARVIQ_EXEC "${TARVIQ_EXEC}")
    string(REPLACE "$" "\\\\$" TARVIQ_EXEC "${TARVIQ_EXEC}")
    set(TARVIQ_EXEC "\"${TARVIQ_EXEC}\"")
endif()

set(carpeta_menu "${carpeta_datos}/applications")
set(destino "$ENV{DESTDIR}${carpeta_menu}/tarviq.desktop")
message(STATUS "Installing: ${destino}")
configure_file("${TARVIQ_PLANTILLA}" "${destino}" @ONLY NO_SOURCE_PERMISSIONS)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${carpeta_menu}/tarviq.desktop")
