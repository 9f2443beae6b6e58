# Cross-build for 32-bit Windows with Debian's mingw-w64 i686 compilers.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TOVIZAF_MINGW_PREFIX i686-w64-mingw32)
# The win32 thread model: the library creates no threads, and this variant needs no
# winpthread runtime at all.
set(CMAKE_C_COMPILER ${TOVIZAF_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${TOVIZAF_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${TOVIZAF_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${TOVIZAF_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${TOVIZAF_MINGW_PREFIX})
# Programs (javac, jar, bash) run on the build machine; headers and libraries are the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
