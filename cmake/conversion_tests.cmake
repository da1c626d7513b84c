# The conversion and its tests alone: what command-line mode builds on the
# POSIX services, the tests' plain converter and the conversion's tests.
# Nothing of the window system, so that it builds with a cross compiler
# that has only the C and C++ runtimes (cmake/s390x-linux-gnu.cmake).
# Included by the top-level CMakeLists.txt with ODELIX_CONVERSION_ONLY.

# GoogleTest from Debian's sources (package googletest), built with the
# cross compiler without warnings: its code is not ours to fix.
set(ODELIX_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ODELIX_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
target_compile_options(gtest PRIVATE -w)

include(cmake/warnings.cmake)
include(cmake/sources.cmake)
find_package(Threads REQUIRED)

add_library(odelix_linux_services STATIC ${ODELIX_PLATFORM_COMMON_SOURCES} ${ODELIX_LINUX_SERVICES_SOURCES})
target_include_directories(odelix_linux_services PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(odelix_linux_services PRIVATE Threads::Threads ${CMAKE_DL_LIBS})

add_library(odelix_batch STATIC ${ODELIX_BATCH_SOURCES})
target_link_libraries(odelix_batch PUBLIC odelix_linux_services)

add_executable(odelix_conversion_tests
  ${ODELIX_TEST_SUPPORT_SOURCES} ${ODELIX_LINUX_CONVERSION_TEST_SUPPORT_SOURCES}
  ${ODELIX_PORTABLE_CONVERSION_TEST_SOURCES} ${ODELIX_LINUX_CONVERSION_TEST_SOURCES})
target_link_libraries(odelix_conversion_tests PRIVATE odelix_batch gtest gtest_main)
target_compile_options(odelix_conversion_tests PRIVATE -Wno-missing-field-initializers)
target_compile_definitions(odelix_conversion_tests PRIVATE ODELIX_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")

enable_testing()
# One process for every case: under an emulator each start is costly.
add_test(NAME conversion_tests COMMAND odelix_conversion_tests --gtest_brief=1)
