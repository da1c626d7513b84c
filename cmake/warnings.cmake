# The one set of warning flags for every build: the program on Linux and on
# Windows, the tests, the tools.  ODELIX_WERROR makes them errors; the test
# script turns it on, users' builds leave it off.
option(ODELIX_WERROR "Treat warnings as errors" OFF)
set(ODELIX_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(ODELIX_WERROR)
  list(APPEND ODELIX_WARNING_FLAGS -Werror)
endif()
add_compile_options(${ODELIX_WARNING_FLAGS})
