# SPDX-License-Identifier: MIT
# Run by `cmake --install` and by cpack (CMakeLists.txt): installs the systemd units, with the
# path of the installed keelswap in their ExecStart= line, and the logrotate file. Both are
# decided at install time, where the prefix is known: /etc for the prefix /usr (a package),
# as GNUInstallDirs has it, PREFIX/etc for any other; the units under PREFIX/lib/systemd/system,
# which systemd reads for /usr and /usr/local alike. DESTDIR is honoured by file(INSTALL).
# Set before: KEELSWAP_PACKAGING (this directory), KEELSWAP_UNITS (a directory of the build for
# the units made here), KEELSWAP_BINDIR_NAME (bin, below the prefix).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(etc /etc)
else()
  set(etc "${CMAKE_INSTALL_PREFIX}/etc")
endif()
set(KEELSWAP_BINDIR "${CMAKE_INSTALL_PREFIX}/${KEELSWAP_BINDIR_NAME}")
# Made in a directory of this install's own: installs may run side by side (the tests do).
string(RANDOM LENGTH 12 own)
set(made "${KEELSWAP_UNITS}/${own}")
set(units "")
foreach(unit keelswap@.service keelswap@.path keelswap@.timer)
  configure_file("${KEELSWAP_PACKAGING}/systemd/${unit}.in" "${made}/${unit}" @ONLY)
  list(APPEND units "${made}/${unit}")
endforeach()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES ${units})
file(REMOVE_RECURSE "${made}")
file(INSTALL DESTINATION "${etc}/logrotate.d" TYPE FILE RENAME keelswap
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${KEELSWAP_PACKAGING}/logrotate")
