# What `cmake --install` puts beside the program, which app/CMakeLists.txt installs into
# <prefix>/bin with its help file: the desktop launcher and the icon in every size it is
# drawn in.
#
# Kestrun keeps Kestrun.ini in the directory of its executable, so the prefix must be one the
# user can write to, for example: cmake --install build/default --prefix ~/.local/opt/kestrun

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

install(CODE [[
  message(STATUS "Kestrun keeps its settings in ${CMAKE_INSTALL_PREFIX}/bin/Kestrun.ini: "
                 "that directory must stay writable for the user who runs it.")
]])
