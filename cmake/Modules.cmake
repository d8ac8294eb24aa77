# The Linux program's modules: where they are installed, the stamp they carry, and
# tavrel_add_module, which builds one.
#
# The window (Qt Widgets) and printing (Qt print support and libcups) backends are modules the
# program loads when it first needs them, so the command line runs without Qt. Both come from
# the program's own folder or the install's module folder, and both carry a stamp of the
# version and of the interface they were built against; the program refuses any other.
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
# their plain values, the entry point's answer and the errors a module throws into the program.
set(interface_headers
    ${CMAKE_SOURCE_DIR}/platform/module/ModuleInfo.h ${CMAKE_SOURCE_DIR}/platform/base/Error.h
    ${CMAKE_SOURCE_DIR}/platform/forms/Backend.h ${CMAKE_SOURCE_DIR}/platform/forms/Values.h
    ${CMAKE_SOURCE_DIR}/platform/print/Device.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${interface_headers})
set(interface_text "")
foreach(header IN LISTS interface_headers)
  file(READ ${header} text)
  string(APPEND interface_text "${text}")
endforeach()
string(MD5 interface_digest "${interface_text}")
string(SUBSTRING ${interface_digest} 0 12 interface_digest)
set(TAVREL_MODULE_STAMP "${PROJECT_VERSION}+${interface_digest}" CACHE INTERNAL "")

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
