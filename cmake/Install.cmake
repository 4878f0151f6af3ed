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

# The launcher names the installed executable by its full path, which is known only at
# install time: --prefix may differ from the configured prefix.
install(CODE "set(KESTRUN_DESKTOP_SOURCE \"${PROJECT_SOURCE_DIR}/resources/kestrun.desktop\")
set(KESTRUN_DESKTOP_STAGED \"${CMAKE_CURRENT_BINARY_DIR}/install/kestrun.desktop\")")
install(CODE [[
  set(kestrun_exe "${CMAKE_INSTALL_PREFIX}/bin/kestrun")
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
  file(READ "${KESTRUN_DESKTOP_SOURCE}" kestrun_desktop)
  # A plain replace: a regex replacement would take the backslashes for its own.
  string(REGEX MATCH "\nExec=[^\n]*" kestrun_line "${kestrun_desktop}")
  string(REPLACE "${kestrun_line}" "\nExec=${kestrun_exec}" kestrun_desktop "${kestrun_desktop}")
  file(WRITE "${KESTRUN_DESKTOP_STAGED}" "${kestrun_desktop}")
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
       FILES "${KESTRUN_DESKTOP_STAGED}")
]])

# resources/kestrun_<size>.png -> share/icons/hicolor/<size>x<size>/apps/kestrun.png
file(GLOB KESTRUN_ICONS ${PROJECT_SOURCE_DIR}/resources/kestrun_*.png)
foreach(icon IN LISTS KESTRUN_ICONS)
  get_filename_component(name ${icon} NAME_WE)
  string(REGEX REPLACE "^kestrun_" "" size ${name})
  if(size MATCHES "^[0-9]+$")
    install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME kestrun.png)
  endif()
endforeach()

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
install(FILES ${KESTRUN_DOC_STAGE}/kestrun.1.gz DESTINATION share/man/man1)
# Loaded on demand by bash-completion, by the command's name.
install(FILES ${PROJECT_SOURCE_DIR}/resources/kestrun.bash DESTINATION share/bash-completion/completions
        RENAME kestrun)
install(FILES ${KESTRUN_DOC_STAGE}/changelog.gz ${PROJECT_SOURCE_DIR}/resources/debian/copyright
        DESTINATION share/doc/kestrun)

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
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no linked library names them: SDL for the sound, Qt's display
# plugins (X11 and Wayland).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, qt6-qpa-plugins, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
