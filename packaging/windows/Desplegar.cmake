# SPDX-License-Identifier: GPL-3.0-or-later
# Puts beside the programs of TARVIQ_CARPETA (every .exe there) what they
# need to run on a Windows that has none of it: Qt's plugins and Spanish
# translation, a qt.conf that points Qt at them, and every DLL that the
# programs and the plugins import, found from their import tables (so no
# list of DLLs is kept by hand). Windows' own DLLs are not copied.
#
#   cmake -DTARVIQ_CARPETA=DIR -DTARVIQ_DATOS=desplegar-datos.cmake -P Desplegar.cmake
# or from an install script, with the data included first.
cmake_minimum_required(VERSION 3.22)
if(DEFINED TARVIQ_DATOS)
    include(${TARVIQ_DATOS})
endif()

foreach(plugin ${TARVIQ_PLUGINS})
    get_filename_component(subcarpeta ${plugin} DIRECTORY)
    file(COPY ${TARVIQ_PLUGINS_DE_QT}/${plugin} DESTINATION ${TARVIQ_CARPETA}/${subcarpeta})
    list(APPEND modulos ${TARVIQ_CARPETA}/${plugin})
endforeach()
file(COPY ${TARVIQ_TRADUCCION} DESTINATION ${TARVIQ_CARPETA}/translations)
# Relative to the folder qt.conf is in: plugins in their subfolders beside
# the program, translations in translations/.
file(WRITE ${TARVIQ_CARPETA}/qt.conf "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")

file(GLOB programas ${TARVIQ_CARPETA}/*.exe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${TARVIQ_OBJDUMP})
file(GET_RUNTIME_DEPENDENCIES
     EXECUTABLES ${programas}
     MODULES ${modulos}
     DIRECTORIES ${TARVIQ_BUSCAR_DLL} ${TARVIQ_DLL_DE_WINDOWS}
     PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
     RESOLVED_DEPENDENCIES_VAR encontradas
     UNRESOLVED_DEPENDENCIES_VAR sin_encontrar)

foreach(dll ${encontradas})
    get_filename_component(carpeta ${dll} DIRECTORY)
    if(TARVIQ_DLL_DE_WINDOWS AND carpeta STREQUAL TARVIQ_DLL_DE_WINDOWS)
        continue()
    endif()
    # Built here, beside the programs already.
    if(carpeta STREQUAL TARVIQ_CARPETA)
        continue()
    endif()
    file(COPY ${dll} DESTINATION ${TARVIQ_CARPETA})
endforeach()
# With Wine's copies of Windows' DLLs at hand, a DLL found nowhere is one
# the program would miss on the user's machine.
if(sin_encontrar AND TARVIQ_DLL_DE_WINDOWS)
    message(FATAL_ERROR "DLLs imported but found nowhere: ${sin_encontrar}")
endif()
