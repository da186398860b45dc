# SPDX-License-Identifier: GPL-3.0-or-later
# Tarviq.exe for 64-bit Windows, and what `cmake --install` puts in the
# prefix: one folder that runs as it is, the way Windows programs ship.
#
#   Tarviq.exe                   with its icon and version information
#   Qt6*.dll, lib*.dll           what Tarviq.exe and the plugins import
#   platforms/qwindows.dll       Qt's window system plugin
#   styles/qwindowsvistastyle.dll
#   translations/qtbase_es.qm    Qt's standard buttons and dialogs in Spanish
#   qt.conf                      tells Qt that all of the above is beside it
#   Ayuda.txt, LICENSE.txt       the help, and Tarviq's own licence
#   licencias/                   the licences of what ships with it, and
#                                where the source of each is
#
# The same folder is laid out in the build's bin/ for the tests, which run
# there under Wine, with Qt's offscreen plugin besides.

set_target_properties(tarviq PROPERTIES OUTPUT_NAME Tarviq WIN32_EXECUTABLE ON)

# The icon, all sizes in one .ico, made from the same pictures the Linux
# desktop gets.
find_program(TARVIQ_ICOTOOL icotool REQUIRED)
set(TARVIQ_ICONO ${PROJECT_BINARY_DIR}/packaging/tarviq.ico)
set(iconos)
foreach(lado 16 32 48 64 128)
    list(APPEND iconos ${PROJECT_SOURCE_DIR}/resources/icons/tarviq-${lado}.png)
endforeach()
set(icono_grande ${PROJECT_SOURCE_DIR}/resources/icons/tarviq-256.png)
add_custom_command(OUTPUT ${TARVIQ_ICONO}
                   COMMAND ${TARVIQ_ICOTOOL} -c -o ${TARVIQ_ICONO} ${iconos} --raw=${icono_grande}
                   DEPENDS ${iconos} ${icono_grande}
                   VERBATIM)
# A custom command's output is made only for targets of its own folder:
# the icon gets a target here, which the program in src/ waits for.
add_custom_target(tarviq_icono DEPENDS ${TARVIQ_ICONO})
add_dependencies(tarviq tarviq_icono)

set(TARVIQ_EDITOR "Tarviq developers")
set(TARVIQ_DESCRIPCION "Tarviq: junta archivos MPEG o MP3 en uno")
set(TARVIQ_COPYRIGHT "Copyright (C) 2026 Tarviq developers")
set(TARVIQ_LICENCIA "GNU General Public License, version 3 or later")
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarviq.rc.in ${PROJECT_BINARY_DIR}/packaging/tarviq.rc @ONLY)
target_sources(tarviq PRIVATE ${PROJECT_BINARY_DIR}/packaging/tarviq.rc)
set_source_files_properties(${PROJECT_BINARY_DIR}/packaging/tarviq.rc PROPERTIES OBJECT_DEPENDS ${TARVIQ_ICONO})

# Where the DLLs the programs import are looked for: Qt's, then mingw's
# runtime (C++ library, GCC's support, threads, stack protector).
set(TARVIQ_BUSCAR_DLL ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE ruta OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(carpeta ${ruta} DIRECTORY)
    list(APPEND TARVIQ_BUSCAR_DLL ${carpeta})
endforeach()
list(REMOVE_DUPLICATES TARVIQ_BUSCAR_DLL)
find_program(TARVIQ_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump REQUIRED)

set(TARVIQ_PLUGINS
    platforms/qwindows.dll
    styles/qwindowsvistastyle.dll)

find_file(TARVIQ_TRADUCCION qtbase_es.qm PATHS /usr/share/qt6/translations
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# What Desplegar.cmake needs to know, for the install and for the build's bin/.
set(TARVIQ_DATOS_DESPLIEGUE ${PROJECT_BINARY_DIR}/packaging/desplegar-datos.cmake)
file(CONFIGURE OUTPUT ${TARVIQ_DATOS_DESPLIEGUE} CONTENT [==[
set(TARVIQ_PLUGINS_DE_QT [[@QT6_INSTALL_PREFIX@/@QT6_INSTALL_PLUGINS@]])
set(TARVIQ_PLUGINS [[@TARVIQ_PLUGINS@]])
set(TARVIQ_TRADUCCION [[@TARVIQ_TRADUCCION@]])
set(TARVIQ_BUSCAR_DLL [[@TARVIQ_BUSCAR_DLL@]])
set(TARVIQ_OBJDUMP [[@TARVIQ_OBJDUMP@]])
]==] @ONLY)

install(TARGETS tarviq RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/Ayuda.txt DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
include(${CMAKE_CURRENT_LIST_DIR}/Licencias.cmake)
install(CODE "
    set(TARVIQ_CARPETA \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    include([==[${TARVIQ_DATOS_DESPLIEGUE}]==])
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/Desplegar.cmake)

# The build's programs (Tarviq.exe, the benchmark and the tests) all land
# in bin/, and the same DLLs, plugins and translations are put beside them,
# so that they run under Wine as the program runs once installed. The
# benchmark and the tests also get Qt's offscreen plugin, which the
# installed program has no use for.
function(tarviq_desplegar_en_la_construccion)
    set(programas)
    foreach(carpeta ${ARGN})
        get_property(objetivos DIRECTORY ${carpeta} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(objetivo ${objetivos})
            get_target_property(tipo ${objetivo} TYPE)
            if(tipo STREQUAL EXECUTABLE)
                list(APPEND programas ${objetivo})
            endif()
        endforeach()
    endforeach()
    add_custom_target(tarviq_desplegar ALL
        COMMAND ${CMAKE_COMMAND} -DTARVIQ_CARPETA=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                -DTARVIQ_DATOS=${TARVIQ_DATOS_DESPLIEGUE} -DTARVIQ_PLUGINS_DE_PRUEBA=platforms/qoffscreen.dll
                -P ${PROJECT_SOURCE_DIR}/packaging/windows/Desplegar.cmake
        VERBATIM)
    add_dependencies(tarviq_desplegar ${programas})
endfunction()
