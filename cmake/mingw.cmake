# Shared part of the mingw-w64 toolchains; the including file sets TAVREL_MINGW_TRIPLE and the
# processor.
set(CMAKE_SYSTEM_NAME Windows)
# The win32 thread model: the posix one links winpthread, which imports GetTickCount64 (Vista and
# later) and adds about 30 KB. GoogleTest's one need of std::mutex, which GCC 12's win32 model
# lacks, is met in tests/support/gtest (tests/CMakeLists.txt).
set(CMAKE_C_COMPILER ${TAVREL_MINGW_TRIPLE}-gcc-win32)
set(CMAKE_CXX_COMPILER ${TAVREL_MINGW_TRIPLE}-g++-win32)
set(CMAKE_RC_COMPILER ${TAVREL_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TAVREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
