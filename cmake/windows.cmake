# odelix.exe for Windows on the system's own services.  Included by the
# top-level CMakeLists.txt when cross-building with cmake/mingw-w64.cmake.
#
# The application, the conversion and the texts are the same sources as on
# Linux; platform/api/win_api.h says which services come from Windows itself
# and which from our layer (platform/windows).  Nothing of our window system, SDL,
# FreeType, X11 or the POSIX layer is built here.
enable_language(RC)

include(cmake/warnings.cmake)
include(cmake/sources.cmake)
# The 8-bit ("A") services; the wide ones are called by name where needed.
add_compile_definitions(WINVER=0x0601 _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)
# No DLL of the compiler's own: the C++ runtime, libgcc and winpthread are
# linked in, so that the program imports only Windows' DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)
# A release carries no symbols.
add_link_options($<$<CONFIG:Release>:-s>)
# The same bytes from the same sources: no link time in the headers.
add_link_options(-Wl,--no-insert-timestamp)

# Our layer over the system: UTF-8 names at the file-system edge, the
# profile with its fallback, the standard error output.
add_library(odelix_windows_services STATIC ${ODELIX_PLATFORM_COMMON_SOURCES} ${ODELIX_WINDOWS_SERVICES_SOURCES})
target_include_directories(odelix_windows_services PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(odelix_windows_services PUBLIC user32 gdi32 shell32 advapi32 kernel32)

add_library(odelix_program STATIC ${ODELIX_BATCH_SOURCES} ${ODELIX_WINDOW_MODE_SOURCES})
target_link_libraries(odelix_program PUBLIC odelix_windows_services)

# Icon resource 1 from the program's own picture, written by a tool built
# for the build machine.
find_program(ODELIX_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(icon_tool ${CMAKE_BINARY_DIR}/make_icon_file)
set(icon_file ${CMAKE_BINARY_DIR}/odelix.ico)
add_custom_command(
  OUTPUT ${icon_file}
  COMMAND ${ODELIX_HOST_CXX} -std=c++20 -O1 -I${CMAKE_SOURCE_DIR}
          ${CMAKE_SOURCE_DIR}/packaging/icons/make_icon_file.cpp ${CMAKE_SOURCE_DIR}/resources/app_icon.cpp
          ${CMAKE_SOURCE_DIR}/platform/common/png_file.cpp -lz
          -o ${icon_tool}
  COMMAND ${icon_tool} ${icon_file}
  DEPENDS packaging/icons/make_icon_file.cpp resources/app_icon.cpp resources/app_icon.h
          platform/common/png_file.cpp platform/common/png_file.h
  COMMENT "Writing the program icon (16, 24, 32, 48 and 256 pixels)"
  VERBATIM)
configure_file(resources/odelix.rc.in ${CMAKE_BINARY_DIR}/odelix.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/odelix.rc PROPERTIES
  OBJECT_DEPENDS "${icon_file};${CMAKE_SOURCE_DIR}/resources/odelix.manifest")

add_executable(odelix WIN32 app/windows/windows_main.cpp ${CMAKE_BINARY_DIR}/odelix.rc)
target_compile_definitions(odelix PRIVATE ODELIX_VERSION="${PROJECT_VERSION}")
target_link_libraries(odelix PRIVATE odelix_program)

option(ODELIX_TESTS "Build the tests (run under Wine)" ON)
if(ODELIX_TESTS)
  include(cmake/windows_tests.cmake)
endif()
