# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack on the staged files before it packs them: the compiler's notes (.comment) go
# out of every ELF file, as Debian's own strip takes them out.
find_program(KESTRUN_OBJCOPY objcopy REQUIRED)
file(GLOB_RECURSE kestrun_staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(f IN LISTS kestrun_staged)
  if(IS_SYMLINK "${f}")
    continue()
  endif()
  file(READ "${f}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND ${KESTRUN_OBJCOPY} --remove-section=.comment "${f}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "objcopy --remove-section=.comment ${f} failed")
    endif()
  endif()
endforeach()
