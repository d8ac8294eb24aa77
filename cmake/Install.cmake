# Installation layout and the Debian package of the Linux program.
# The Windows program is a single executable handed out as it is: it has no install rules.
if(WIN32)
  return()
endif()

include(GNUInstallDirs)

install(TARGETS tavrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window and printing modules, where the program looks for them (platform/CMakeLists.txt).
# Loaded, not run: no execute permission.
install(TARGETS tavrel_window tavrel_print LIBRARY DESTINATION ${TAVREL_MODULE_INSTALL_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${CMAKE_SOURCE_DIR}/resources/tavrel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The start-menu entry names its icon "tavrel"; the desktop looks it up in the hicolor theme.
foreach(size IN ITEMS 32 48 64 128 256)
  if(size EQUAL 256)
    set(picture ${CMAKE_SOURCE_DIR}/resources/icon.png)
  else()
    set(picture ${CMAKE_SOURCE_DIR}/resources/icon-${size}.png)
  endif()
  install(FILES ${picture} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tavrel.png)
endforeach()

# --- The .deb: `cpack` in the build folder, or `cmake --build --preset linux --target package`.
set(TAVREL_PACKAGE_MAINTAINER "${TAVREL_COMPANY_NAME} <soporte@tavrel.example>" CACHE STRING
    "Maintainer field of the Debian package (Name <address>)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VENDOR "${TAVREL_COMPANY_NAME}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TAVREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "machine code for a book's reader")
# The summary is the Description field's first line, the text below it the rest.
set(CPACK_PACKAGE_DESCRIPTION
    "Shows in a window a six-character code computed from this computer's system
disk, for the reader of a book to pass on to its publisher. From the window the
code can be copied or printed in a one-page report with the computer's name.
The window's text is in Spanish.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVREL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TAVREL_WEB_ADDRESS}")
# The libraries the program and its modules link (Qt 6, libblkid, libcups, libxcb) become the
# dependencies, with the versions dpkg-shlibdeps reads from the installed packages' symbol files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The link label hands its address to xdg-open; the program works without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
# A package ships its program without the debugging information RelWithDebInfo gives it; strip
# keeps the allocated sections, so the version block stays.
set(CPACK_STRIP_FILES ON)
# Under /usr, where a distribution's packages put their files.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
