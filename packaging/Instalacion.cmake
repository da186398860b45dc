# What `cmake --install` puts under the prefix, and the Debian package made
# of the same tree by CPack (scripts/package).
#
#   bin/tarviq
#   share/applications/tarviq.desktop        written for the prefix at install time
#   share/icons/hicolor/<n>x<n>/apps/tarviq.png, scalable/apps/tarviq.svg
#   share/tarviq/Ayuda.txt                   the desktop file starts the program here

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
# a Wayland session Qt's Wayland plugin runs the program natively.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n, fonts-liberation2, qt6-wayland")
include(CPack)
