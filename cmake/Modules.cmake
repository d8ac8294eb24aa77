# The Linux program's modules: where they are installed, the stamp they carry, and
# tavrel_add_module, which builds one.
#
# The window (Qt Widgets) and printing (Qt print support and libcups) backends are modules the
# program loads when it first needs them, so the command line runs without Qt. Both come from
# the program's own folder or the install's module folder, and both carry a stamp of the
# version, of the interface they were built against and of the compiler flags that must match;
# the program refuses any other.
include(GNUInstallDirs)
# Private modules under the multiarch library folder, as Debian puts them: CPack would give the
# package ldconfig scripts for anything directly in a subfolder of /usr/lib.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
  set(TAVREL_MODULE_INSTALL_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/tavrel CACHE INTERNAL "")
else()
  set(TAVREL_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/tavrel CACHE INTERNAL "")
endif()
file(RELATIVE_PATH TAVREL_MODULE_DIR_RELATIVE /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${TAVREL_MODULE_INSTALL_DIR})
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
  set(TAVREL_MODULE_DIR_RELATIVE ${TAVREL_MODULE_INSTALL_DIR})
endif()
# The stamp's digest covers what a module shares with the program: the backend interfaces,
# their plain values, the entry points and their answer, and the errors a module throws into the
# program.
set(interface_headers
    ${CMAKE_SOURCE_DIR}/platform/module/ModuleInfo.h ${CMAKE_SOURCE_DIR}/platform/base/Error.h
    ${CMAKE_SOURCE_DIR}/platform/forms/Backend.h ${CMAKE_SOURCE_DIR}/platform/forms/Values.h
    ${CMAKE_SOURCE_DIR}/platform/forms/WindowModule.h ${CMAKE_SOURCE_DIR}/platform/print/Device.h
    ${CMAKE_SOURCE_DIR}/platform/print/PrintModule.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${interface_headers})
set(interface_text "")
foreach(header IN LISTS interface_headers)
  file(READ ${header} text)
  string(APPEND interface_text "${text}")
endforeach()
string(MD5 interface_digest "${interface_text}")
string(SUBSTRING ${interface_digest} 0 12 interface_digest)
set(TAVREL_MODULE_STAMP_BASE "${PROJECT_VERSION}+${interface_digest}" CACHE INTERNAL "")

# tavrel_module_stamp(VAR FLAGS): the stamp of a build whose compiler flags are FLAGS. Besides the
# version and the interface digest it names the flags that keep a module and a program of two
# builds from sharing one process: a sanitizer's run-time library, which must be loaded before
# anything else, and what changes the layout of the standard library's types or of the values that
# cross between them (checked or debug containers, another standard library, no exceptions or type
# information, packed or short types, another ABI). Only these flags: the stamp names no folder,
# so two builds of the same sources stay byte-identical.
function(tavrel_module_stamp var flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(kept "")
  foreach(flag IN LISTS flags)
    if(flag MATCHES "^(-fsanitize=|-D_GLIBCXX_|-D_LIBCPP_|-D_FILE_OFFSET_BITS=|-D_TIME_BITS=|-stdlib=|-fno-exceptions$|-fno-rtti$|-fshort-|-fpack-struct|-fabi-version=|-mabi=)")
      # Quotes or backslashes would end the C string the stamp becomes.
      string(REGEX REPLACE "[^-A-Za-z0-9_=,.+]" "" flag "${flag}")
      list(APPEND kept "${flag}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES kept)
  list(JOIN kept " " kept)
  set(stamp "${TAVREL_MODULE_STAMP_BASE}")
  if(kept)
    string(APPEND stamp " built with ${kept}")
  endif()
  set(${var} "${stamp}" PARENT_SCOPE)
endfunction()
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
tavrel_module_stamp(stamp "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
set(TAVREL_MODULE_STAMP "${stamp}" CACHE INTERNAL "")

# tavrel_add_module(PART SOURCE...): the module tavrel-PART.so, built as tavrel_PART_module, and
# tavrel_PART_objects, its code as objects for test programs that link it in. Its entry point is
# defined with TAVREL_MODULE_ENTRY (platform/module/ModuleInfo.h).
function(tavrel_add_module part)
  add_library(tavrel_${part}_objects OBJECT ${ARGN})
  target_link_libraries(tavrel_${part}_objects PUBLIC tavrel_base)
  target_compile_definitions(tavrel_${part}_objects PRIVATE
                             TAVREL_MODULE_STAMP="${TAVREL_MODULE_STAMP}")
  set_target_properties(tavrel_${part}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON
                                                          CXX_VISIBILITY_PRESET hidden
                                                          VISIBILITY_INLINES_HIDDEN ON)
  set(module tavrel_${part}_module)
  add_library(${module} MODULE)
  target_link_libraries(${module} PRIVATE tavrel_${part}_objects)
  # Next to the program in the build folder, which is where a build's program looks first.
  set_target_properties(${module} PROPERTIES PREFIX "" OUTPUT_NAME tavrel-${part}
                                             LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
                                             CXX_VISIBILITY_PRESET hidden)
  # Undefined symbols would otherwise surface only when the module is loaded. A sanitizer
  # build links its runtime into the module as well, which the module link flags lack.
  string(REGEX MATCHALL "-fsanitize=[^ ]+" sanitizers "${CMAKE_CXX_FLAGS}")
  target_link_options(${module} PRIVATE ${sanitizers} -Wl,--no-undefined)
endfunction()
