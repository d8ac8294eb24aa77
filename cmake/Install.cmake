# Installation layout and the Debian package of the Linux program.
# The Windows program is a single executable handed out as it is: it has no install rules.
if(WIN32)
  return()
endif()

include(GNUInstallDirs)
# Folders the installation creates are rwxr-xr-x whatever the umask of the user who builds, as
# Debian requires of a package's folders.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                               GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS tavrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window and printing modules, where the program looks for them (cmake/Modules.cmake).
# Loaded, not run: no execute permission.
install(TARGETS tavrel_window_module tavrel_print_module
        LIBRARY DESTINATION ${TAVREL_MODULE_INSTALL_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# What Debian's package checker reports wrongly of this package, with the reasons.
install(FILES ${CMAKE_SOURCE_DIR}/resources/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tavrel)
install(FILES ${CMAKE_SOURCE_DIR}/resources/es.tavrel.Tavrel.desktop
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
# The maintainer (TAVREL_PACKAGE_MAINTAINER) comes from the build settings (cmake/Settings.cmake).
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
# The libraries the program and its modules link (Qt 6, libcups, libxcb, libwayland-client)
# become the dependencies, with the versions dpkg-shlibdeps reads from the installed packages'
# symbol files; libblkid, which the program loads only to probe a volume, is named here (its
# probing calls are 2.17's), and so is Qt's Wayland platform, which Qt loads as a plugin: without
# it the window cannot open on a Wayland desktop (Qt's X11 platform is in libqt6gui6).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libblkid1 (>= 2.17), qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The link label hands its address to xdg-open; the program works without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
# A package ships its program without the debugging information RelWithDebInfo gives it; strip
# keeps the allocated sections, so the version block stays.
set(CPACK_STRIP_FILES ON)
# Under /usr, where a distribution's packages put their files.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SOURCE_GENERATOR "")
# CPack itself gives every file, folder and archive member the time SOURCE_DATE_EPOCH names;
# cmake/PackageTime.cmake, which cpack reads first, sets it when the caller has not (CPack is
# included at the end of this file, once the changelog's date is known).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/PackageTime.cmake)
set(CPACK_TAVREL_SOURCE_DIR ${CMAKE_SOURCE_DIR})

# --- What a distribution asks of the package besides the program: the licence in Debian's
# machine-readable copyright format, the changelog, the manual page and AppStream metadata.
# The copyright file, the manual page and the metadata name the publisher the build is set for;
# the root LICENSE holds the terms they all carry.
find_program(TAVREL_GZIP gzip REQUIRED)
set(tavrel_docs ${CMAKE_BINARY_DIR}/package-docs)
set_property(
  DIRECTORY APPEND
  PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE
           ${CMAKE_SOURCE_DIR}/resources/changelog.in ${CMAKE_SOURCE_DIR}/resources/copyright.in)

# tavrel_configure_text(<template> <output>): configure_file for formats that take no comment;
# the template's first line, a "#" comment saying what the file is for, is dropped.
function(tavrel_configure_text template output)
  file(READ ${template} text)
  string(REGEX REPLACE "^#[^\n]*\n" "" text "${text}")
  file(CONFIGURE OUTPUT ${output} CONTENT "${text}" @ONLY)
endfunction()

# The licence: the years and terms from LICENSE, the holder from the build setting.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([0-9, -]+) [^\n]*\n\n(.*)$")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) YEARS NAME' followed by the terms")
endif()
set(TAVREL_COPYRIGHT_YEARS "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" terms)
# In a copyright file's field the text is indented by one space and an empty line is " .".
string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
set(TAVREL_LICENSE_TERMS " ${terms}")
tavrel_configure_text(${CMAKE_SOURCE_DIR}/resources/copyright.in ${tavrel_docs}/copyright)

# The changelog's newest entry gives the release date of the manual page and the metadata.
tavrel_configure_text(${CMAKE_SOURCE_DIR}/resources/changelog.in ${tavrel_docs}/changelog)
file(READ ${tavrel_docs}/changelog changelog)
if(NOT changelog MATCHES
   "\n -- [^\n]*>  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+][0-9][0-9][0-9][0-9])")
  message(FATAL_ERROR "resources/changelog.in: no trailer line with a date in its first entry")
endif()
set(trailer_time ${CMAKE_MATCH_4} ${CMAKE_MATCH_5} ${CMAKE_MATCH_6} ${CMAKE_MATCH_7})
set(day ${CMAKE_MATCH_1})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
if(month EQUAL 0)
  message(FATAL_ERROR "resources/changelog.in: unknown month '${CMAKE_MATCH_2}' in its first entry")
endif()
string(LENGTH "${day}" length)
if(length EQUAL 1)
  set(day 0${day})
endif()
if(month LESS 10)
  set(month 0${month})
endif()
set(TAVREL_RELEASE_DATE "${CMAKE_MATCH_3}-${month}-${day}")

# The same moment in seconds since 1970 (UTC), as dpkg-parsechangelog -STimestamp gives it: the
# package's time outside a git checkout. Days from the civil date by H. Hinnant's algorithm, with
# March as the first month so that the leap day ends a year.
block(SCOPE_FOR VARIABLES PROPAGATE TAVREL_RELEASE_EPOCH)
  set(year ${CMAKE_MATCH_3})
  list(GET trailer_time 0 hours)
  list(GET trailer_time 1 minutes)
  list(GET trailer_time 2 seconds)
  list(GET trailer_time 3 zone)
  # Each field has two digits; "1" before them keeps math from reading "08" as octal.
  foreach(part IN ITEMS month day hours minutes seconds)
    math(EXPR ${part} "1${${part}} - 100")
  endforeach()
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
       "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  string(SUBSTRING "${zone}" 0 1 sign)
  string(SUBSTRING "${zone}" 1 2 zone_hours)
  string(SUBSTRING "${zone}" 3 2 zone_minutes)
  math(EXPR zone_hours "1${zone_hours} - 100")
  math(EXPR zone_minutes "1${zone_minutes} - 100")
  # A local time east of Greenwich (+hhmm) is that much later than UTC.
  math(EXPR local "${days} * 86400 + ${hours} * 3600 + ${minutes} * 60 + ${seconds}")
  math(EXPR TAVREL_RELEASE_EPOCH
       "${local} - (${sign}1) * (${zone_hours} * 3600 + ${zone_minutes} * 60)")
endblock()

# The publisher's name in the manual page and in the metadata file.
tavrel_escape(TAVREL_COMPANY_NAME_ROFF roff "${TAVREL_COMPANY_NAME}")
tavrel_escape(TAVREL_COMPANY_NAME_XML xml "${TAVREL_COMPANY_NAME}")
tavrel_escape(TAVREL_WEB_ADDRESS_XML xml "${TAVREL_WEB_ADDRESS}")
tavrel_escape(TAVREL_COMPANY_NAME_XML_COMMENT xml-comment "${TAVREL_COMPANY_NAME}")
configure_file(${CMAKE_SOURCE_DIR}/resources/tavrel.1.in ${tavrel_docs}/tavrel.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/es.tavrel.Tavrel.metainfo.xml.in
               ${tavrel_docs}/es.tavrel.Tavrel.metainfo.xml @ONLY)

# Debian wants the manual page and the changelog compressed with gzip -9, without the name and
# time stamp that would make two builds of the same text differ.
set(compressed)
foreach(name IN ITEMS tavrel.1 changelog)
  add_custom_command(
    OUTPUT ${tavrel_docs}/${name}.gz
    COMMAND ${TAVREL_GZIP} -9nkf ${tavrel_docs}/${name}
    DEPENDS ${tavrel_docs}/${name}
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND compressed ${tavrel_docs}/${name}.gz)
endforeach()
add_custom_target(tavrel_package_docs ALL DEPENDS ${compressed})

install(FILES ${tavrel_docs}/copyright ${tavrel_docs}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavrel)
install(FILES ${tavrel_docs}/tavrel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${tavrel_docs}/es.tavrel.Tavrel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_TAVREL_RELEASE_EPOCH ${TAVREL_RELEASE_EPOCH})
include(CPack)
