# Toolchain for the 32-bit Windows program, cross-compiled with mingw-w64.
set(TAVREL_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
