# Compiler and linker flags every build gets: the protections a shipped program carries, and
# outputs that depend only on the sources (no build folder, no build time in any file).

# The source and build folders never reach an output: __FILE__ and the debugging information name
# files relative to the source tree (".") or the build folder ("build"). When the build folder is
# inside the source tree both prefixes match, and GCC takes the map given last.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)

if(WIN32)
  # Address-space layout randomisation and no execution from data pages. GNU ld's defaults for
  # these have changed between releases, so they are asked for by name.
  add_link_options(-Wl,--dynamicbase -Wl,--nxcompat)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    # A 64-bit program can be placed anywhere in its address space, not only below 4 GiB.
    add_link_options(-Wl,--high-entropy-va)
  endif()
  # No TimeDateStamp in the PE header: GNU ld would write the time of the link there, or
  # SOURCE_DATE_EPOCH when it is set, and the program would depend on the builder's environment.
  add_link_options(-Wl,--no-insert-timestamp)
  # Stack protection from GCC's libssp, linked in statically; its start-up draws the guard value
  # from advapi32.dll. It adds 4 KiB to the 32-bit program (180,224 bytes of its 204,800).
  add_compile_options(-fstack-protector-strong)
  add_link_options(-fstack-protector-strong)
  return()
endif()

# Linux: the protections Debian's own packages are built with (dpkg-buildflags), on the program,
# its modules and the test programs alike. GCC on Debian makes position-independent executables
# by default.
add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat
                    -Werror=format-security)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  # Marks the code for indirect-branch tracking and shadow stacks, on processors that have them.
  add_compile_options(-fcf-protection)
  # The linker marks a file as protected only when every object in it is marked, and Debian 12's
  # C library start-up objects (Scrt1.o, crti.o, crtn.o) are not, though they are plain calls and
  # returns; so the marking is asked for. (Indirect-branch tracking, which Linux does not enforce
  # in user programs, would also need an end-branch instruction at crti.o's _init.)
  add_link_options(-Wl,-z,ibt,-z,shstk)
endif()
# Bounds-checked variants of the C library's string and memory calls. They need optimisation, so
# a Debug build goes without; so does a sanitizer build, whose run-time library replaces those
# calls with checked ones of its own and misses faults behind the fortified variants.
# TAVREL_FORTIFIED tells the package test which to expect.
set(TAVREL_FORTIFIED 0)
if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    set(TAVREL_FORTIFIED 1)
  endif()
endif()
# Relocations read-only once the program is loaded, every symbol bound at start-up.
add_link_options(-Wl,-z,relro,-z,now)
