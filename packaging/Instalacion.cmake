# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts under the prefix, and the Debian package made
# of the same tree by CPack (scripts/package).
#
#   bin/tarviq
#   share/applications/tarviq.desktop        written for the prefix at install time
#   share/icons/hicolor/<n>x<n>/apps/tarviq.png, scalable/apps/tarviq.svg
#   share/tarviq/Ayuda.txt                   the desktop file starts the program here
#   share/man/man1/tarviq.1.gz, share/man/es/man1/tarviq.1.gz
#   share/metainfo/net.example.tarviq.metainfo.xml
#   share/doc/tarviq/copyright, changelog.gz
#   share/lintian/overrides/tarviq

include(GNUInstallDirs)

# It links only system libraries, found where the system keeps them.
set_target_properties(tarviq PROPERTIES INSTALL_RPATH "")
install(TARGETS tarviq RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/Ayuda.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/tarviq)

foreach(lado 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/tarviq-${lado}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${lado}x${lado}/apps
            RENAME tarviq.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/tarviq.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The desktop file holds absolute paths, so it is written when the prefix
# is known for sure: at install time.
install(CODE "
    set(TARVIQ_PLANTILLA [==[${CMAKE_CURRENT_LIST_DIR}/tarviq.desktop.in]==])
    set(TARVIQ_BINDIR [==[${CMAKE_INSTALL_BINDIR}]==])
    set(TARVIQ_DATADIR [==[${CMAKE_INSTALL_DATADIR}]==])
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EscribirDesktop.cmake)

# The AppStream id: the project's web address, tarviq.example.net, reversed.
# The desktop file keeps its name; the metainfo's launchable names it.
set(TARVIQ_ID net.example.tarviq)

# The changelog's newest entry is the release being built: its version must
# be the project's, and its date dates the manual pages and the metainfo's
# release.
set(changelog ${CMAKE_CURRENT_LIST_DIR}/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} entradas REGEX "^tarviq \\(")
file(STRINGS ${changelog} firmas REGEX "^ -- ")
list(GET entradas 0 entrada)
list(GET firmas 0 firma)
if(NOT entrada MATCHES "^tarviq \\(([^)]*)\\)" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "The newest entry of ${changelog} is \"${entrada}\", "
                        "not version ${PROJECT_VERSION}: add an entry for it")
endif()
set(meses Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
string(JOIN "|" mes_valido ${meses})
if(NOT firma MATCHES ">  [A-Z][a-z][a-z], ([0-9]+) (${mes_valido}) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "No date in the newest entry's last line of ${changelog}: \"${firma}\"")
endif()
set(anyo ${CMAKE_MATCH_3})
math(EXPR dia "${CMAKE_MATCH_1}")
list(FIND meses ${CMAKE_MATCH_2} mes)
math(EXPR mes "${mes} + 1")
foreach(numero dia mes)
    if(${numero} LESS 10)
        set(${numero} 0${${numero}})
    endif()
endforeach()
set(TARVIQ_FECHA ${anyo}-${mes}-${dia})

# Manual pages and the changelog go gzipped with no name or time stamp in
# the header, as Debian's tools want them; the version and the date come
# from above.
set(documentos ${PROJECT_BINARY_DIR}/packaging)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarviq.1.in ${documentos}/en/tarviq.1 @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarviq.es.1.in ${documentos}/es/tarviq.1 @ONLY)
configure_file(${changelog} ${documentos}/changelog COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarviq.metainfo.xml.in
               ${documentos}/${TARVIQ_ID}.metainfo.xml @ONLY)
find_program(TARVIQ_GZIP gzip REQUIRED)
set(comprimidos)
foreach(documento en/tarviq.1 es/tarviq.1 changelog)
    add_custom_command(OUTPUT ${documentos}/${documento}.gz
                       COMMAND ${TARVIQ_GZIP} -9nkf ${documentos}/${documento}
                       DEPENDS ${documentos}/${documento}
                       VERBATIM)
    list(APPEND comprimidos ${documentos}/${documento}.gz)
endforeach()
add_custom_target(tarviq_documentos ALL DEPENDS ${comprimidos})

install(FILES ${documentos}/en/tarviq.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${documentos}/es/tarviq.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/es/man1)
install(FILES ${documentos}/${TARVIQ_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${documentos}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tarviq)

# The Debian package: tarviq_<version>_<architecture>.deb, installing under
# /usr, its library dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarviq)
set(CPACK_PACKAGE_VENDOR "Tarviq")
set(CPACK_PACKAGE_CONTACT "Tarviq maintainers <tarviq@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "joins MPEG video files or MP3 files into one")
# Lines kept short, as Debian's tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Tarviq collects MPEG video files (.mpg, .mpeg, .mpe) or MP3 files in a"
    "list, in the order the user chooses, and writes their bytes one after"
    "another into a destination file, with a progress window and a cancel"
    "button. The join is plain byte concatenation: no byte is changed."
    "The user interface is in Spanish.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Help opens through xdg-open; the standard dialogs speak Spanish with Qt's
# translations; the windows were laid out for metrics these fonts match; on
# a Wayland session Qt's Wayland plugin runs the program natively; under
# GNOME, Xfce, Cinnamon and MATE Qt's GTK theme gives GTK's file dialogs.
# Qt's portal theme gives the desktop portal's dialogs to whoever asks for
# it with QT_QPA_PLATFORMTHEME=xdgdesktopportal.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "xdg-utils, qt6-translations-l10n, fonts-liberation2, qt6-wayland, qt6-gtk-platformtheme")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-xdgdesktopportal-platformtheme")
include(CPack)
