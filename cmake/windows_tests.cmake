# The portable tests, cross-built for Windows and run under Wine: the same
# test files and tables as on Linux, over the system's own services.
# GoogleTest is built from Debian's sources (package googletest) with the
# cross compiler.
set(ODELIX_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ODELIX_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

add_library(odelix_test_support STATIC ${ODELIX_TEST_SUPPORT_SOURCES})
target_link_libraries(odelix_test_support PUBLIC odelix_program gtest)
target_compile_options(odelix_test_support PUBLIC -Wno-missing-field-initializers)

add_executable(odelix_windows_tests ${ODELIX_PORTABLE_TEST_SOURCES} ${ODELIX_WINDOWS_TEST_SOURCES} ${ODELIX_ICON_SOURCES})
target_link_libraries(odelix_windows_tests PRIVATE odelix_test_support gtest_main)
# The fixtures where Wine shows the Linux file system, drive Z:.
target_compile_definitions(odelix_windows_tests PRIVATE ODELIX_FIXTURES="Z:${CMAKE_SOURCE_DIR}/tests/fixtures")

# The end-to-end tests of odelix.exe are driven from Linux: tests/windows/.

# Starts a program as Explorer does for files dropped on its icon, for
# tests/windows/wine_window_test.sh.
add_executable(odelix_explorer_start ${ODELIX_EXPLORER_START_SOURCES})
target_compile_options(odelix_explorer_start PRIVATE -municode)
target_link_options(odelix_explorer_start PRIVATE -municode)
