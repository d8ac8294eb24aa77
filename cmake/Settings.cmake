# Build-time settings: the texts fixed into the program when it is built.
set(TAVREL_WEB_ADDRESS "https://tavrel.es" CACHE STRING
    "Web address opened by the link label (http:// or https:// only)")
set(TAVREL_LINK_TEXT "" CACHE STRING "Visible text of the link label (empty: the web address)")
set(TAVREL_COPYRIGHT_LINE "(c) 2026 Tavrel Books - tavrel.es" CACHE STRING
    "Copyright line shown in the window")
set(TAVREL_COMPANY_NAME "Tavrel Books" CACHE STRING "Publisher's name in the version resource")
set(TAVREL_LEGAL_COPYRIGHT "Copyright (c) 2026 Tavrel Books" CACHE STRING
    "Copyright line in the version resource")
# Who answers for the Linux package: its Maintainer field and the changelog's signature.
set(TAVREL_MAINTAINER_NAME "" CACHE STRING
    "Maintainer's name in the Debian package (empty: TAVREL_COMPANY_NAME)")
set(TAVREL_MAINTAINER_EMAIL "soporte@tavrel.example" CACHE STRING
    "Maintainer's e-mail address in the Debian package")

# The link is handed to the shell's default opener: anything but a web address could start a
# program, so the build refuses it.
if(NOT TAVREL_WEB_ADDRESS MATCHES "^https?://[^] \t\"'\\<>`]+$")
  message(FATAL_ERROR "TAVREL_WEB_ADDRESS must be an http:// or https:// address without spaces "
                      "or quotes, not '${TAVREL_WEB_ADDRESS}'")
endif()
if(TAVREL_MAINTAINER_NAME STREQUAL "")
  set(TAVREL_MAINTAINER_NAME_EFFECTIVE "${TAVREL_COMPANY_NAME}")
else()
  set(TAVREL_MAINTAINER_NAME_EFFECTIVE "${TAVREL_MAINTAINER_NAME}")
endif()
# The two make the package's field "Name <address>": angle brackets, a comma (which separates
# maintainers) or a line break in the name, or an address that is not one, would garble it. Only
# the Linux build makes a package.
if(NOT WIN32)
  if(NOT TAVREL_MAINTAINER_NAME_EFFECTIVE MATCHES "^[^<>,\n]*[^<>,\n ]$")
    message(FATAL_ERROR "TAVREL_MAINTAINER_NAME (by default TAVREL_COMPANY_NAME) must be a name "
                        "without '<', '>', ',' or line breaks, not "
                        "'${TAVREL_MAINTAINER_NAME_EFFECTIVE}'")
  endif()
  if(NOT TAVREL_MAINTAINER_EMAIL MATCHES "^[^<>@, \t\n]+@[^<>@, \t\n]+\\.[^<>@, \t\n]+$")
    message(FATAL_ERROR "TAVREL_MAINTAINER_EMAIL must be an e-mail address, "
                        "not '${TAVREL_MAINTAINER_EMAIL}'")
  endif()
endif()
set(TAVREL_PACKAGE_MAINTAINER "${TAVREL_MAINTAINER_NAME_EFFECTIVE} <${TAVREL_MAINTAINER_EMAIL}>")

if(TAVREL_LINK_TEXT STREQUAL "")
  set(TAVREL_LINK_TEXT_EFFECTIVE "${TAVREL_WEB_ADDRESS}")
else()
  set(TAVREL_LINK_TEXT_EFFECTIVE "${TAVREL_LINK_TEXT}")
endif()

# tavrel_escape(OUT KIND VALUE): a setting's text written for the file it goes into. KIND is
#   quoted       a "string" of C++ and of the stored descriptions, with \\ and \" escaped;
#   rc           the inside of a resource script's "string": a backslash escaped, a quote doubled;
#   roff         manual-page text within a line, where only a backslash needs escaping (\e);
#   xml          XML text: &, < and > as entities;
#   xml-comment  the inside of an XML comment, which may hold no "--".
function(tavrel_escape out kind value)
  if(kind STREQUAL "quoted")
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(value "\"${value}\"")
  elseif(kind STREQUAL "rc")
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\"\"" value "${value}")
  elseif(kind STREQUAL "roff")
    string(REPLACE "\\" "\\e" value "${value}")
  elseif(kind STREQUAL "xml")
    string(REPLACE "&" "&amp;" value "${value}")
    string(REPLACE "<" "&lt;" value "${value}")
    string(REPLACE ">" "&gt;" value "${value}")
  elseif(kind STREQUAL "xml-comment")
    string(REPLACE "--" "- -" value "${value}")
  else()
    message(FATAL_ERROR "tavrel_escape: unknown kind '${kind}'")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The settings as the stored description and the C++ code need them.
tavrel_escape(TAVREL_COPYRIGHT_LINE_Q quoted "${TAVREL_COPYRIGHT_LINE}")
tavrel_escape(TAVREL_LINK_TEXT_Q quoted "${TAVREL_LINK_TEXT_EFFECTIVE}")
# A C string literal; the two settings are ASCII or code page 1252 text.
tavrel_escape(TAVREL_COMPANY_NAME_C quoted "${TAVREL_COMPANY_NAME}")
tavrel_escape(TAVREL_LEGAL_COPYRIGHT_C quoted "${TAVREL_LEGAL_COPYRIGHT}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in
               ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
