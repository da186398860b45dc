# SPDX-License-Identifier: GPL-3.0-or-later
# Puts beside the programs of TARVIQ_CARPETA (every .exe there) what they
# need to run on a Windows that has none of it: Qt's plugins and Spanish
# translation, a qt.conf that points Qt at them, and every DLL that the
# programs and the plugins import, found from their import tables (so no
# list of DLLs is kept by hand). Windows' own DLLs are not copied.
#
#   cmake -DTARVIQ_CARPETA=DIR -DTARVIQ_DATOS=desplegar-datos.cmake
#         [-DTARVIQ_PLUGINS_DE_PRUEBA=platforms/qoffscreen.dll] -P Desplegar.cmake
# or from an install script, with the data included first.
cmake_minimum_required(VERSION 3.22)
if(DEFINED TARVIQ_DATOS)
    include(${TARVIQ_DATOS})
endif()

set(modulos)
foreach(plugin ${TARVIQ_PLUGINS} ${TARVIQ_PLUGINS_DE_PRUEBA})
    get_filename_component(subcarpeta ${plugin} DIRECTORY)
    file(COPY ${TARVIQ_PLUGINS_DE_QT}/${plugin} DESTINATION ${TARVIQ_CARPETA}/${subcarpeta})
    list(APPEND modulos ${TARVIQ_CARPETA}/${plugin})
endforeach()
file(COPY ${TARVIQ_TRADUCCION} DESTINATION ${TARVIQ_CARPETA}/translations)
# Relative to the folder qt.conf is in: plugins in their subfolders beside
# the program, translations in translations/.
file(WRITE ${TARVIQ_CARPETA}/qt.conf "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")

# Windows looks a DLL up by its name in any case: qt6core.dll in an import
# table is the Qt6Core.dll of Qt's folder. Every DLL of the folders searched
# is known by its name in lower case, the first folder's copy first.
function(conocer_dlls prefijo)
    foreach(carpeta ${ARGN})
        file(GLOB dlls LIST_DIRECTORIES false ${carpeta}/*)
        foreach(dll ${dlls})
            get_filename_component(nombre ${dll} NAME)
            string(TOLOWER ${nombre} clave)
            if(clave MATCHES "\\.dll$" AND NOT DEFINED ${prefijo}_${clave})
                set(${prefijo}_${clave} ${dll} PARENT_SCOPE)
            endif()
        endforeach()
    endforeach()
endfunction()
conocer_dlls(enviada ${TARVIQ_BUSCAR_DLL})
if(TARVIQ_DLL_DE_WINDOWS)
    conocer_dlls(de_windows ${TARVIQ_DLL_DE_WINDOWS})
endif()

# The DLLs a module imports, in lower case, from its import table.
function(importadas modulo resultado)
    execute_process(COMMAND ${TARVIQ_OBJDUMP} -p ${modulo}
                    OUTPUT_VARIABLE tabla RESULT_VARIABLE estado ERROR_VARIABLE error)
    if(NOT estado EQUAL 0)
        message(FATAL_ERROR "Cannot read the imports of ${modulo}: ${error}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" lineas "${tabla}")
    set(nombres)
    foreach(linea ${lineas})
        string(REGEX REPLACE "^DLL Name: " "" nombre "${linea}")
        string(STRIP "${nombre}" nombre)
        string(TOLOWER "${nombre}" nombre)
        list(APPEND nombres ${nombre})
    endforeach()
    set(${resultado} ${nombres} PARENT_SCOPE)
endfunction()

# Follows the imports from the programs and the plugins, copying every DLL
# that is not Windows' own once, each time from where it was first found;
# a copy already beside the programs from an earlier run is replaced by it.
file(GLOB programas ${TARVIQ_CARPETA}/*.exe)
set(pendientes ${programas} ${modulos})
set(vistas)
set(sin_encontrar)
while(pendientes)
    list(POP_FRONT pendientes modulo)
    importadas(${modulo} nombres)
    foreach(nombre ${nombres})
        if(nombre IN_LIST vistas OR nombre MATCHES "^(api|ext)-ms-")
            continue()
        endif()
        list(APPEND vistas ${nombre})
        if(DEFINED enviada_${nombre})
            file(COPY ${enviada_${nombre}} DESTINATION ${TARVIQ_CARPETA})
            get_filename_component(copiada ${enviada_${nombre}} NAME)
            list(APPEND pendientes ${TARVIQ_CARPETA}/${copiada})
        elseif(NOT DEFINED de_windows_${nombre})
            list(APPEND sin_encontrar ${nombre})
        endif()
    endforeach()
endwhile()
# With Wine's copies of Windows' DLLs at hand, a DLL found nowhere is one
# the program would miss on the user's machine. Without them, whatever is
# not found is taken to be Windows' own.
if(sin_encontrar AND TARVIQ_DLL_DE_WINDOWS)
    message(FATAL_ERROR "DLLs imported but found nowhere: ${sin_encontrar}")
endif()
