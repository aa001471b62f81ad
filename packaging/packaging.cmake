# Installation in the Debian places and the .deb made from it by CPack (scripts/package).
#
#   /usr/lib/varnel/bin/varnel       the program; start-up finds "../Lib/registra.sh" beside it
#   /usr/lib/varnel/Lib/registra.sh
#   /usr/bin/varnel                  a link to the program
#   /usr/share/applications, icons/hicolor/scalable/apps, metainfo   menu entry, icon, AppStream
#
# The program's folder is the system's once installed, so the files it makes for itself go to
# $XDG_DATA_HOME/Varnel (src/app/data_folder.h, which is told the program's folder here).

include(GNUInstallDirs)

set(VARNEL_APP_ID com.pelmora.Varnel)
set(VARNEL_PROGRAM_DIR lib/varnel/bin)
set(VARNEL_SCRIPT_DIR lib/varnel/Lib)

# Installing only needs the program; the tests and benchmarks are not built for it.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

target_compile_definitions(varnel_app PRIVATE VARNEL_INSTALLED_PROGRAM_DIR="${VARNEL_PROGRAM_DIR}")
install(TARGETS varnel RUNTIME DESTINATION ${VARNEL_PROGRAM_DIR})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/Lib/registra.sh DESTINATION ${VARNEL_SCRIPT_DIR})
install(CODE "
    set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${_bin}\")
    message(STATUS \"Installing: \${_bin}/varnel -> ../${VARNEL_PROGRAM_DIR}/varnel\")
    file(CREATE_LINK ../${VARNEL_PROGRAM_DIR}/varnel \"\${_bin}/varnel\" SYMBOLIC)
")

configure_file(${CMAKE_CURRENT_LIST_DIR}/${VARNEL_APP_ID}.metainfo.xml
    ${CMAKE_BINARY_DIR}/packaging/${VARNEL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${VARNEL_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${VARNEL_APP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${VARNEL_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The .deb: the shared libraries' packages come from dpkg-shlibdeps; the plugins the program
# loads at run time (SQLite and PostgreSQL drivers, GStreamer elements, fonts) are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Pelmora)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ingest desk for a television station")
set(CPACK_PACKAGE_DESCRIPTION
    "Records clips from a live source, keeps them in a catalogue, plays them back with cue\n\
marking, exports segments and copies media files; keeps a time-delay buffer of the live source.")
set(CPACK_PACKAGE_CONTACT "Pelmora <varnel@pelmora.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, \
gstreamer1.0-plugins-ugly, gstreamer1.0-libav, gstreamer1.0-x, gstreamer1.0-alsa, gstreamer1.0-pulseaudio, \
fonts-dejavu-core")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)
