# SPDX-License-Identifier: GPL-3.0-or-later
# Puts beside the programs of TARVIQ_CARPETA (every .exe there) what they
# need to run on a Windows that has none of it: Qt's plugins and Spanish
# translation, a qt.conf that points Qt at them, and every DLL that the
# programs and the plugins import, found from their import tables (so no
# list of DLLs to ship is kept by hand). Windows' own DLLs are not copied:
# they are listed below, and an import that is neither found nor listed
# stops the deployment, named.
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

# Windows' own DLLs that the programs, Qt and its plugins, and mingw's
# runtime import, in lower case, as x86_64-w64-mingw32-objdump -p lists
# them: every Windows 10 and 11 has them. (The benchmark links psapi, but
# mingw's headers make its call kernel32's K32GetProcessMemoryInfo.) Only
# a DLL that ships with Windows belongs here (Wine's folder of DLLs cannot
# tell: it also holds Microsoft's C++ runtime, vcruntime140.dll and
# msvcp140.dll, which Windows itself lacks).
# The system's API sets (api-ms-*, ext-ms-*) are resolved by Windows and
# are its own too.
set(dlls_de_windows
    advapi32.dll authz.dll comdlg32.dll d3d11.dll d3d9.dll dwmapi.dll dxgi.dll gdi32.dll imm32.dll
    kernel32.dll mpr.dll msvcrt.dll netapi32.dll ole32.dll oleaut32.dll shcore.dll
    shell32.dll shlwapi.dll user32.dll userenv.dll uxtheme.dll version.dll winmm.dll ws2_32.dll
    wtsapi32.dll)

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
# A DLL found neither there nor among Windows' own would be missing on the
# user's machine: each is named.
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
        elseif(NOT nombre IN_LIST dlls_de_windows)
            get_filename_component(quien ${modulo} NAME)
            list(APPEND sin_encontrar "${nombre} (imported by ${quien})")
        endif()
    endforeach()
endwhile()
if(sin_encontrar)
    list(JOIN sin_encontrar "\n  " nombres)
    message(FATAL_ERROR "Imported, but neither found among the DLLs to ship nor one of Windows' own:\n  ${nombres}")
endif()
