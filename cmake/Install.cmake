# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts beside the program, which app/CMakeLists.txt installs into
# <prefix>/bin with its help file in <prefix>/share/kestrun: the desktop launcher, the icon in
# every size it is drawn in, the manual page and the package's documents. The same rules make
# the Debian package (CPack, below; scripts/package).
#
# Installed under /usr or in a folder that is not the user's own, Kestrun keeps its settings
# in ~/.config/kestrun/Kestrun.ini; in a prefix of the user's own, beside the program.

if(NOT TARGET kestrun)
  return()
endif()

# The application id names the launcher, the metainfo and the icon, and the program gives it
# as its desktop entry (core/Version).
set(KESTRUN_DESKTOP_ID ${KESTRUN_APP_ID}.desktop)

# The launcher runs `kestrun` as found on PATH where the program is installed in a folder on
# the system's PATH (/usr, /usr/local); under another prefix it names the program by its full
# path, which is known only at install time: --prefix may differ from the configured prefix.
install(CODE "set(KESTRUN_DESKTOP_SOURCE \"${PROJECT_SOURCE_DIR}/resources/${KESTRUN_DESKTOP_ID}\")
set(KESTRUN_DESKTOP_STAGED \"${CMAKE_CURRENT_BINARY_DIR}/install/${KESTRUN_DESKTOP_ID}\")
set(KESTRUN_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(KESTRUN_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(CODE [[
  set(kestrun_exe "${CMAKE_INSTALL_PREFIX}/${KESTRUN_BINDIR}/kestrun")
  if(kestrun_exe STREQUAL "/usr/bin/kestrun" OR kestrun_exe STREQUAL "/usr/local/bin/kestrun")
    set(kestrun_exec "kestrun")
  else()
    # Desktop entry rules: an argument with blanks or reserved characters goes in double
    # quotes with ", `, $ and \ escaped; then a backslash is doubled once more, as in any
    # string value, and a per cent sign is doubled to stay clear of the field codes.
    set(kestrun_exec "${kestrun_exe}")
    if(kestrun_exe MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
      string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" kestrun_exec "${kestrun_exe}")
      set(kestrun_exec "\"${kestrun_exec}\"")
    endif()
    string(REPLACE "\\" "\\\\" kestrun_exec "${kestrun_exec}")
    string(REPLACE "%" "%%" kestrun_exec "${kestrun_exec}")
  endif()
  file(READ "${KESTRUN_DESKTOP_SOURCE}" kestrun_desktop)
  # A plain replace: a regex replacement would take the backslashes for its own.
  string(REGEX MATCH "\nExec=[^\n]*" kestrun_line "${kestrun_desktop}")
  string(REPLACE "${kestrun_line}" "\nExec=${kestrun_exec}" kestrun_desktop "${kestrun_desktop}")
  file(WRITE "${KESTRUN_DESKTOP_STAGED}" "${kestrun_desktop}")
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${KESTRUN_DATADIR}/applications" TYPE FILE
       FILES "${KESTRUN_DESKTOP_STAGED}")
]])
install(FILES ${PROJECT_SOURCE_DIR}/resources/${KESTRUN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# resources/kestrun_<size>.png -> share/icons/hicolor/<size>x<size>/apps/<id>.png, and the
# drawing itself for every other size.
file(GLOB KESTRUN_ICONS ${PROJECT_SOURCE_DIR}/resources/kestrun_*.png)
foreach(icon IN LISTS KESTRUN_ICONS)
  get_filename_component(name ${icon} NAME_WE)
  string(REGEX REPLACE "^kestrun_" "" size ${name})
  if(size MATCHES "^[0-9]+$")
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${KESTRUN_APP_ID}.png)
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/src/kestrun.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${KESTRUN_APP_ID}.svg)

# Manual page and the package's documents, compressed as Debian wants them (-n: no name or
# time stamp, so that a rebuild gives the same bytes).
set(KESTRUN_DOC_STAGE ${CMAKE_CURRENT_BINARY_DIR}/install)
set(KESTRUN_MAINTAINER "Kestrun developers <kestrun@example.org>")
set(VERSION ${PROJECT_VERSION})
configure_file(${PROJECT_SOURCE_DIR}/resources/kestrun.1 ${KESTRUN_DOC_STAGE}/kestrun.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.in ${KESTRUN_DOC_STAGE}/changelog @ONLY)
add_custom_command(
  OUTPUT ${KESTRUN_DOC_STAGE}/kestrun.1.gz ${KESTRUN_DOC_STAGE}/changelog.gz
  COMMAND gzip -9nf -k ${KESTRUN_DOC_STAGE}/kestrun.1 ${KESTRUN_DOC_STAGE}/changelog
  DEPENDS ${KESTRUN_DOC_STAGE}/kestrun.1 ${KESTRUN_DOC_STAGE}/changelog
  VERBATIM)
add_custom_target(kestrun_docs ALL DEPENDS ${KESTRUN_DOC_STAGE}/kestrun.1.gz ${KESTRUN_DOC_STAGE}/changelog.gz)
install(FILES ${KESTRUN_DOC_STAGE}/kestrun.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Loaded on demand by bash-completion, by the command's name.
install(FILES ${PROJECT_SOURCE_DIR}/resources/kestrun.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME kestrun)
install(FILES ${KESTRUN_DOC_STAGE}/changelog.gz ${PROJECT_SOURCE_DIR}/resources/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrun)

# The Debian package: cpack -G DEB in the build folder gives kestrun_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrun)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KESTRUN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "alarm clock and reminder for the notification area")
set(CPACK_PACKAGE_DESCRIPTION "Kestrun keeps a list of timed events and lives in the desktop's
notification area. When an event falls due it shows a message box on top of
every other window and plays a two-tone signal. An event can be silent, sound
until its message is closed, be disabled for the rest of the day, be kept
from day to day, or repeat at an interval.")
# Installed under /usr: the launcher names /usr/bin/kestrun, the files go below DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as Debian strips (no symbols, no .comment), the debug data in kestrun-dbgsym:
# CPack splits it off from the unstripped program, after cmake/StripComment.cmake has taken
# the compiler's notes out.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripComment.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebugPackage.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no linked library names them: SDL for the sound (without it the
# alarm is silent on most machines), libsndfile for sound files, Qt's display plugins (X11).
# Only a Wayland session without Xwayland needs Qt's Wayland plugin.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libsndfile1, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, fonts-dejavu-core")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
