# Cross-building for s390x, a big-endian machine, with Debian's
# g++-s390x-linux-gnu.  Only the conversion and its tests are built for it
# (ODELIX_CONVERSION_ONLY); they run under qemu-user, which the tests are
# started with when it is installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(triple s390x-linux-gnu)

set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ODELIX_S390X_QEMU NAMES qemu-s390x-static qemu-s390x)
if(ODELIX_S390X_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ODELIX_S390X_QEMU} -L /usr/${triple})
endif()
