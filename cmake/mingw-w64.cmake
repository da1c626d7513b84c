# Cross-building for Windows with Debian's mingw-w64 (the POSIX-thread
# flavour, for std::thread).  ODELIX_WINDOWS_ARCH picks the processor:
# x86_64 (the default) or i686.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT ODELIX_WINDOWS_ARCH)
  set(ODELIX_WINDOWS_ARCH "$ENV{ODELIX_WINDOWS_ARCH}")
endif()
if(NOT ODELIX_WINDOWS_ARCH)
  set(ODELIX_WINDOWS_ARCH x86_64)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${ODELIX_WINDOWS_ARCH})
set(triple ${ODELIX_WINDOWS_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Carried into try_compile projects.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ODELIX_WINDOWS_ARCH)
