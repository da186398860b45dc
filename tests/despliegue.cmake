# SPDX-License-Identifier: GPL-3.0-or-later
# The deployment of a program that imports DLLs it could not run without
# and that neither ship with it nor with Windows (see dlls_ajenas.cpp):
# it must fail, and name each of them, and none of Windows' own.
#   cmake -DPROGRAMA=dlls_ajenas.exe -DDATOS=desplegar-datos.cmake
#         -DDESPLEGAR=Desplegar.cmake -DCARPETA=DIR -P despliegue.cmake
file(REMOVE_RECURSE ${CARPETA})
file(MAKE_DIRECTORY ${CARPETA})
file(COPY ${PROGRAMA} DESTINATION ${CARPETA})
execute_process(COMMAND ${CMAKE_COMMAND} -DTARVIQ_CARPETA=${CARPETA} -DTARVIQ_DATOS=${DATOS} -P ${DESPLEGAR}
                RESULT_VARIABLE estado OUTPUT_VARIABLE salida ERROR_VARIABLE salida)
set(fallos)
if(estado EQUAL 0)
    list(APPEND fallos "the deployment went ahead")
endif()
string(TOLOWER "${salida}" minusculas)
foreach(dll ajena.dll vcruntime140.dll)
    if(NOT minusculas MATCHES "${dll}")
        list(APPEND fallos "${dll} is not named")
    endif()
endforeach()
if(minusculas MATCHES "kernel32.dll")
    list(APPEND fallos "kernel32.dll, Windows' own, is named")
endif()
file(REMOVE_RECURSE ${CARPETA})
if(fallos)
    list(JOIN fallos "; " fallos)
    message(FATAL_ERROR "${fallos}. What it said:\n${salida}")
endif()
message(STATUS "the deployment refused, naming ajena.dll and vcruntime140.dll")
