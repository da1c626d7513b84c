# What `cmake --install` puts on a Linux desktop, and so the Debian package
# (debian/): the program, its window module, its desktop entry, icons in four
# sizes, the man page and the AppStream metadata.
include(GNUInstallDirs)

set(ODELIX_APP_ID de.tunari.Odelix)
set(packaging ${CMAKE_SOURCE_DIR}/packaging)

# The icons are drawn from the program's own, pixel for pixel.
add_executable(odelix_make_icon_png
  packaging/icons/make_icon_png.cpp
  ${ODELIX_ICON_SOURCES}
  platform/common/png_file.cpp
)
target_include_directories(odelix_make_icon_png PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(odelix_make_icon_png PRIVATE ZLIB::ZLIB)
set(icon_files)
foreach(size 16 32 48 256)
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${ODELIX_APP_ID}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND odelix_make_icon_png ${size} ${icon}
    DEPENDS odelix_make_icon_png
    COMMENT "Drawing the ${size}-pixel icon")
  list(APPEND icon_files ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The man page and the AppStream metadata carry the version and date of
# debian/changelog (cmake/version.cmake).
configure_file(${packaging}/linux/odelix.1.in ${CMAKE_BINARY_DIR}/odelix.1 @ONLY)
configure_file(${packaging}/linux/${ODELIX_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/${ODELIX_APP_ID}.metainfo.xml @ONLY)
# Compressed as Debian keeps manual pages, without a time stamp in the gzip
# header so that the package builds the same each time.
set(man_page ${CMAKE_BINARY_DIR}/odelix.1.gz)
add_custom_command(OUTPUT ${man_page}
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/odelix.1 > ${man_page}
  DEPENDS ${CMAKE_BINARY_DIR}/odelix.1
  COMMENT "Compressing the man page")
add_custom_target(odelix_desktop_files ALL DEPENDS ${icon_files} ${man_page})

install(TARGETS odelix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window module in a folder of the program's own; the program finds it
# from its own place, so the tree can be moved.
set(module_dir ${CMAKE_INSTALL_LIBDIR}/odelix/modules)
install(TARGETS odelix_window_module LIBRARY DESTINATION ${module_dir})
file(RELATIVE_PATH module_from_program ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${module_dir})
target_compile_definitions(odelix PRIVATE ODELIX_INSTALLED_MODULE_DIR="${module_from_program}")
# For the install test.
file(WRITE ${CMAKE_BINARY_DIR}/module-dir.txt ${module_dir})
install(FILES ${packaging}/linux/${ODELIX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${ODELIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
