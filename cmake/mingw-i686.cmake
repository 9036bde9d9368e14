# Cross toolchain: Debian's MinGW-w64 for 32-bit Windows.
# Tests need the -posix variants: the -win32 thread model has no std::mutex,
# which GoogleTest requires. The product uses no threads, and with the -win32
# runtime it carries no winpthread: ARVEX_THREADS=win32 for the shipped build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
if(ARVEX_THREADS STREQUAL "win32")
  set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
  set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
else()
  set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
  set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
endif()
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
