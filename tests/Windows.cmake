# SPDX-License-Identifier: GPL-3.0-or-later
# The tests of the Windows build, run under Wine by ctest (the build's
# CMAKE_CROSSCOMPILING_EMULATOR): each once offscreen and once, as
# <name>_windows, on Qt's windows platform, drawn by Wine on the run's X
# display (see scripts/test-windows), one at a time, as a person uses one
# desktop: two would take the keyboard from each other. Wine hands the
# Windows program only the variables named WINE<name>, as <name>; Qt Test
# writes to the console only when told to.
#
# Not here, by design, because what they test is Linux's own: tst_entradas
# (FIFOs, device nodes, file systems mounted in a namespace of their own,
# file names that are not UTF-8), tst_escritorio (xdg-open and the portal),
# tst_avance_fuera (the docks' launcher entry on the session bus, X11's
# urgency hint; Windows' taskbar button is tst_barra_de_tareas's),
# tst_wayland, tst_altadensidad and tst_accesibilidad (Qt's Linux platform
# plugins and AT-SPI), the install and Debian package checks, and the
# kernel's copy (copy_file_range) and its refusals. Cases of the suites
# below that need Linux say so when they skip.
set(entorno_wine
    "WINEPREFIX=${PROJECT_BINARY_DIR}/wine"
    "WINEDEBUG=-all"
    # No prompts to install .NET or a browser engine, which no test needs.
    "WINEDLLOVERRIDES=mscoree,mshtml="
    "WINEQT_FORCE_STDERR_LOGGING=1"
    "LANG=C.UTF-8")

function(tarviq_prueba nombre)
    set(idioma "LANG=C.UTF-8")
    if(ARGN)
        set(idioma "${ARGN}")
    endif()
    add_executable(${nombre} ${nombre}.cpp Ayudantes.h)
    target_link_libraries(${nombre} PRIVATE tarviq_ventanas Qt6::Test)
    add_test(NAME ${nombre} COMMAND ${nombre})
    add_test(NAME ${nombre}_windows
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/pantalla-wine.sh ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${nombre}>)
    set_tests_properties(${nombre} PROPERTIES ENVIRONMENT "${entorno_wine};WINEQT_QPA_PLATFORM=offscreen;${idioma}")
    set_tests_properties(${nombre}_windows PROPERTIES ENVIRONMENT "${entorno_wine};WINEQT_QPA_PLATFORM=windows;${idioma}")
    set_tests_properties(${nombre} ${nombre}_windows PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
    set_tests_properties(${nombre}_windows PROPERTIES RESOURCE_LOCK pantalla_de_wine)
endfunction()

# The stream-header reader, and the real clips it is checked on, made by
# the Linux script with Linux's ffmpeg: the suite reads their folder
# through Wine's drive Z:, which is Linux's root.
add_executable(tst_cabeceras tst_cabeceras.cpp)
target_link_libraries(tst_cabeceras PRIVATE tarviq_medios Qt6::Test)
target_compile_definitions(tst_cabeceras PRIVATE TARVIQ_MEDIOS_REALES="${CMAKE_CURRENT_BINARY_DIR}/medios-reales")
add_test(NAME medios_reales
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/medios-reales.sh ${CMAKE_CURRENT_BINARY_DIR}/medios-reales)
add_test(NAME tst_cabeceras COMMAND tst_cabeceras)
set_tests_properties(medios_reales PROPERTIES FIXTURES_SETUP medios_reales TIMEOUT 300)
set_tests_properties(tst_cabeceras PROPERTIES
    FIXTURES_REQUIRED medios_reales
    ENVIRONMENT "${entorno_wine};WINEQT_QPA_PLATFORM=offscreen;LANG=C.UTF-8"
    TIMEOUT 600
    SKIP_RETURN_CODE 77)

tarviq_prueba(tst_juntar)
tarviq_prueba(tst_plataforma)
tarviq_prueba(tst_ventana)
tarviq_prueba(tst_acerca)
tarviq_prueba(tst_fallos)
tarviq_prueba(tst_partes)
# The window reads the same clips: each entry's line, and the question
# only where the parts will not play as one.
target_compile_definitions(tst_partes PRIVATE TARVIQ_MEDIOS_REALES="${CMAKE_CURRENT_BINARY_DIR}/medios-reales")
set_tests_properties(tst_partes tst_partes_windows PROPERTIES FIXTURES_REQUIRED medios_reales)
# "Corregir duración" on the same clips: the bytes and a cancel; the
# players that measure them are Linux's, so that part is the Linux suite's.
tarviq_prueba(tst_duracion)
target_compile_definitions(tst_duracion PRIVATE TARVIQ_MEDIOS_REALES="${CMAKE_CURRENT_BINARY_DIR}/medios-reales")
set_tests_properties(tst_duracion tst_duracion_windows PROPERTIES FIXTURES_REQUIRED medios_reales)
tarviq_prueba(tst_idioma "LANG=es_ES.UTF-8")

# A join's progress on the taskbar button, and what the shell answered to
# each call: only on Qt's windows platform, where the window has a button
# (the offscreen run's window has none).
add_executable(tst_barra_de_tareas tst_barra_de_tareas.cpp Ayudantes.h Muestras.h)
target_link_libraries(tst_barra_de_tareas PRIVATE tarviq_ventanas Qt6::Test)
add_test(NAME tst_barra_de_tareas_windows
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/pantalla-wine.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                 $<TARGET_FILE:tst_barra_de_tareas>)
set_tests_properties(tst_barra_de_tareas_windows PROPERTIES
    ENVIRONMENT "${entorno_wine};WINEQT_QPA_PLATFORM=windows"
    TIMEOUT 600
    SKIP_RETURN_CODE 77
    RESOURCE_LOCK pantalla_de_wine)

# Files handed over on the command line: the program itself, started by
# the suite with each row's command line written out as Explorer writes it.
# The arguments are the command line's, whatever the window system; once,
# offscreen, is enough. Wine reaches \\servidor\compartida through the
# prefix's dosdevices/unc folder: there the suite puts a file that another
# computer's name would reach.
add_test(NAME tst_argumentos
         COMMAND bash -c [[mkdir -p "$WINEPREFIX/dosdevices/unc/servidor/compartida" && exec "$@"]]
                 _ ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:tst_argumentos>)
set_tests_properties(tst_argumentos PROPERTIES
    ENVIRONMENT "${entorno_wine};WINEQT_QPA_PLATFORM=offscreen"
    TIMEOUT 600
    SKIP_RETURN_CODE 77)

# The deployment of a program that imports a DLL found nowhere and one that
# only Wine has: it must stop and name both. Their import libraries are
# made here from a line of each DLL's exports; the program lands outside
# bin/, so that the build's own deployment never sees it.
find_program(TARVIQ_DLLTOOL x86_64-w64-mingw32-dlltool REQUIRED)
set(importaciones)
foreach(dll ajena:funcionAjena vcruntime140:__std_terminate)
    string(REPLACE ":" ";" partes ${dll})
    list(GET partes 0 nombre)
    list(GET partes 1 funcion)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${nombre}.def "LIBRARY ${nombre}.dll\nEXPORTS\n${funcion}\n")
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/lib${nombre}.a
                       COMMAND ${TARVIQ_DLLTOOL} -d ${CMAKE_CURRENT_BINARY_DIR}/${nombre}.def
                               -l ${CMAKE_CURRENT_BINARY_DIR}/lib${nombre}.a
                       DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${nombre}.def
                       VERBATIM)
    list(APPEND importaciones ${CMAKE_CURRENT_BINARY_DIR}/lib${nombre}.a)
endforeach()
add_custom_target(dlls_ajenas_importaciones DEPENDS ${importaciones})
add_executable(dlls_ajenas dlls_ajenas.cpp)
add_dependencies(dlls_ajenas dlls_ajenas_importaciones)
target_link_libraries(dlls_ajenas PRIVATE ${importaciones})
set_target_properties(dlls_ajenas PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/dlls_ajenas)
add_test(NAME despliegue
         COMMAND ${CMAKE_COMMAND} -DPROGRAMA=$<TARGET_FILE:dlls_ajenas>
                 -DDATOS=${PROJECT_BINARY_DIR}/packaging/desplegar-datos.cmake
                 -DDESPLEGAR=${PROJECT_SOURCE_DIR}/packaging/windows/Desplegar.cmake
                 -DCARPETA=${CMAKE_CURRENT_BINARY_DIR}/despliegue
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/despliegue.cmake)
