# What `cmake --install` puts on a Linux desktop, and the Debian package
# (scripts/package.sh): the program, its desktop entry, icons in four sizes,
# the man page and the AppStream metadata.
include(GNUInstallDirs)

set(ODELIX_APP_ID de.tunari.Odelix)

# The icons are drawn from the program's own, pixel for pixel.
add_executable(odelix_make_icon_png
  resources/make_icon_png.cpp
  ${ODELIX_ICON_SOURCES}
  platform/linux/gdi/png_file.cpp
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

# Debian keeps manual pages and the changelog compressed, without a time
# stamp in the gzip header so that the package builds the same each time.
set(man_page ${CMAKE_BINARY_DIR}/odelix.1.gz)
add_custom_command(OUTPUT ${man_page}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/resources/desktop/odelix.1 > ${man_page}
  DEPENDS resources/desktop/odelix.1
  COMMENT "Compressing the man page")
set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/resources/desktop/changelog > ${changelog}
  DEPENDS resources/desktop/changelog
  COMMENT "Compressing the changelog")
add_custom_target(odelix_desktop_files ALL DEPENDS ${icon_files} ${man_page} ${changelog})

install(TARGETS odelix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window module in a folder of the program's own; the program finds it
# from its own place, so the tree can be moved (as the package does).  One
# level below lib/odelix: CPack calls ldconfig after installing anything in
# a folder right below lib, which a private module has no use for.
set(module_dir ${CMAKE_INSTALL_LIBDIR}/odelix/modules)
install(TARGETS odelix_window_module LIBRARY DESTINATION ${module_dir})
file(RELATIVE_PATH module_from_program ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${module_dir})
target_compile_definitions(odelix PRIVATE ODELIX_INSTALLED_MODULE_DIR="${module_from_program}")
# For the install test.
file(WRITE ${CMAKE_BINARY_DIR}/module-dir.txt ${module_dir})
install(FILES resources/desktop/${ODELIX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/desktop/${ODELIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Debian looks for them under the package's name.
install(FILES resources/desktop/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/odelix)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME odelix)
set(CPACK_PACKAGE_VENDOR Tunari)
set(CPACK_PACKAGE_CONTACT "Tunari Support <support@tunari.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wine | fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.tunari.com/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copies Tunari's MIDI files without their lyric events")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tunari's Standard MIDI Files carry the words of each song as lyric meta
events, on which some sequencers choke. Odelix makes a copy of each file
without them, in a folder no_Lyric beside it; every other event keeps its
time, and the source is never changed. Files dropped on its small window,
opened with it from a file manager or named on the command line are
converted; files of format 2 or higher and files that are not Tunari's are
refused.")
include(CPack)
