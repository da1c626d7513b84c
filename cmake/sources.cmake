# Every source file of the program and its tests, listed once and used by
# every build: Linux, Windows (cmake/windows.cmake) and the tests of both.
# Paths are absolute, so that the separate test projects can use them.
get_filename_component(odelix_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# Helpers both platform sides share: the command tail, Windows-1252 text,
# a profile file's text and its encodings, file names made safe to show.
set(ODELIX_PLATFORM_COMMON_SOURCES
  platform/common/command_tail.cpp
  platform/common/cp1252.cpp
  platform/common/profile_encoding.cpp
  platform/common/profile_text.cpp
  platform/common/shown_names.cpp
)

# What command-line mode needs: the program entry, the per-file procedure,
# the conversion, the text catalogue and the texts of its outcomes.
set(ODELIX_BATCH_SOURCES
  app/command_line.cpp
  app/failure_report.cpp
  app/outcome_text.cpp
  app/process_file.cpp
  app/program_entry.cpp
  midi/byte_streams.cpp
  midi/convert_midi_file.cpp
  midi/file_transfer.cpp
  midi/kept_to_the_end.cpp
  midi/lyric_filter.cpp
  midi/provenance.cpp
  midi/staged_file.cpp
  ui/text_catalogue.cpp
  ui/text_table.cpp
)

# The window mode: its start-up, windows, menu, drops and faces.
set(ODELIX_WINDOW_MODE_SOURCES
  app/batch_pump.cpp
  app/drop_batch.cpp
  app/main_window.cpp
  app/popup_menu.cpp
  app/settings.cpp
  app/single_instance.cpp
  app/web_site.cpp
  app/window_mode.cpp
  app/window_place.cpp
  ui/drawing.cpp
  ui/help_window.cpp
  ui/language.cpp
  ui/main_face.cpp
)

# The program's icon as pixels.
set(ODELIX_ICON_SOURCES resources/app_icon.cpp)

# Linux: the Windows services over POSIX.
set(ODELIX_LINUX_SERVICES_SOURCES
  platform/linux/services/events.cpp
  platform/linux/services/files.cpp
  platform/linux/services/folder_of_name.cpp
  platform/linux/services/instance_lock.cpp
  platform/linux/services/last_error.cpp
  platform/linux/services/modules.cpp
  platform/linux/services/overlapped_io.cpp
  platform/linux/services/processes.cpp
  platform/linux/services/profile.cpp
  platform/linux/services/program_start.cpp
  platform/linux/services/registry.cpp
  platform/linux/services/version.cpp
)

# Linux: the window system over a framebuffer, with its two displays.
set(ODELIX_LINUX_WINDOW_SYSTEM_SOURCES
  platform/linux/raster/font_face.cpp
  platform/common/png_file.cpp
  platform/linux/headless/headless_backend.cpp
  platform/linux/x11/sdl_backend.cpp
  platform/linux/x11/session_bus.cpp
  platform/linux/x11/uri_list.cpp
  platform/linux/x11/x11_drop_refusal.cpp
  platform/linux/x11/x11_drop_target.cpp
  platform/linux/x11/x11_errors.cpp
  platform/linux/x11/x11_pointer_grab.cpp
  platform/linux/x11/x11_window_manager.cpp
  platform/linux/window/button.cpp
  platform/linux/window/gdi.cpp
  platform/linux/window/icons_and_drops.cpp
  platform/linux/window/instance_request.cpp
  platform/linux/window/instance_socket.cpp
  platform/linux/window/menu_layout.cpp
  platform/linux/window/menus.cpp
  platform/linux/window/message_box.cpp
  platform/linux/window/messages.cpp
  platform/linux/window/monitors.cpp
  platform/linux/window/painting.cpp
  platform/linux/window/popup_menu.cpp
  platform/linux/window/screen_scale.cpp
  platform/linux/window/windows.cpp
)

# Windows: what odelix.exe adds over the system's own services.
set(ODELIX_WINDOWS_SERVICES_SOURCES
  platform/windows/class_background.cpp
  platform/windows/file_names.cpp
  platform/windows/profile.cpp
  platform/windows/scaled_windows.cpp
  platform/windows/standard_output.cpp
  platform/windows/wide_text.cpp
)

# The test support both systems build: the plain converter and the helpers
# for files and conversions.
set(ODELIX_TEST_SUPPORT_SOURCES
  tests/oracle/plain_converter.cpp
  tests/support/conversion.cpp
  tests/support/smf.cpp
  tests/support/temp_folder.cpp
)
# The conversion's tests, which are also built alone for a big-endian
# machine (cmake/conversion_tests.cmake): the portable ones, and on Linux
# the generated files with their generator.
set(ODELIX_PORTABLE_CONVERSION_TEST_SOURCES
  tests/convert_test.cpp
  tests/streams_test.cpp
)
set(ODELIX_LINUX_CONVERSION_TEST_SOURCES tests/generated_files_test.cpp)
set(ODELIX_LINUX_CONVERSION_TEST_SUPPORT_SOURCES tests/support/file_generator.cpp)
# The tests of the portable code, run on Linux and under Wine.
set(ODELIX_PORTABLE_TEST_SOURCES
  ${ODELIX_PORTABLE_CONVERSION_TEST_SOURCES}
  tests/app_icon_test.cpp
  tests/command_line_test.cpp
  tests/menu_language_test.cpp
  tests/process_file_test.cpp
  tests/shown_names_test.cpp
  tests/single_instance_test.cpp
  tests/text_table_test.cpp
)
# Linux only: the generated files, the headless window system and what is
# drawn on it.
set(ODELIX_LINUX_TEST_SUPPORT_SOURCES
  ${ODELIX_LINUX_CONVERSION_TEST_SUPPORT_SOURCES}
  tests/support/file_times.cpp
  tests/support/ordinary_user.cpp
  tests/support/window_mode.cpp
)
# Input for the headless display and what it shows, for the tests and the
# tools that draw the README's pictures.
set(ODELIX_HEADLESS_DRIVER_SOURCES tests/support/headless_display.cpp)
set(ODELIX_LINUX_TEST_SOURCES
  ${ODELIX_LINUX_CONVERSION_TEST_SOURCES}
  tests/failure_box_names_test.cpp
  tests/font_face_test.cpp
  tests/hand_over_test.cpp
  tests/help_window_test.cpp
  tests/hidpi_test.cpp
  tests/instance_lock_test.cpp
  tests/instance_socket_test.cpp
  tests/main_face_test.cpp
  tests/png_file_test.cpp
  tests/popup_menu_test.cpp
  tests/profile_test.cpp
  tests/uri_list_test.cpp
  tests/web_site_test.cpp
  tests/window_mode_test.cpp
  tests/window_place_test.cpp
  tests/window_system_test.cpp
)
set(ODELIX_WINDOWS_TEST_SOURCES tests/windows/windows_services_test.cpp)
# A start of a program as Explorer makes it, without console or handles.
set(ODELIX_EXPLORER_START_SOURCES tests/windows/explorer_start.cpp)
# Linux only: the tests that need an X server (tests/x11/x11_session.sh).
set(ODELIX_X11_TEST_SOURCES tests/x11/x11_errors_test.cpp)
# The end-to-end tests of the program as a whole process, and what they use.
set(ODELIX_END_TO_END_SUPPORT_SOURCES
  tests/oracle/plain_converter.cpp
  tests/support/smf.cpp
  tests/support/temp_folder.cpp
)
# The order of the program's syncs and renames, as it happens: a shim loaded
# into the program records them, and a writer of the profile gives it one
# more program to watch.
set(ODELIX_IO_ORDER_TEST_SOURCES tests/io_order_test.cpp)
set(ODELIX_IO_TRACE_SHIM_SOURCES tests/support/io_trace_shim.cpp)
set(ODELIX_WRITE_PROFILE_SOURCES tests/support/write_profile.cpp)
# The program's answers to failing file calls: a shim loaded into it fails
# the call a test names.
set(ODELIX_FILE_FAULTS_TEST_SOURCES tests/file_faults_test.cpp)
set(ODELIX_FAULT_SHIM_SOURCES tests/support/fault_shim.cpp)
# The same in window mode, with the shim linked in.
set(ODELIX_WINDOW_FAULTS_TEST_SOURCES tests/window_faults_test.cpp tests/support/fault_shim.cpp)

foreach(list IN ITEMS PLATFORM_COMMON BATCH WINDOW_MODE ICON LINUX_SERVICES LINUX_WINDOW_SYSTEM WINDOWS_SERVICES
                      TEST_SUPPORT PORTABLE_CONVERSION_TEST LINUX_CONVERSION_TEST LINUX_CONVERSION_TEST_SUPPORT
                      PORTABLE_TEST LINUX_TEST_SUPPORT HEADLESS_DRIVER LINUX_TEST WINDOWS_TEST EXPLORER_START
                      X11_TEST END_TO_END_SUPPORT IO_ORDER_TEST IO_TRACE_SHIM WRITE_PROFILE FILE_FAULTS_TEST
                      FAULT_SHIM WINDOW_FAULTS_TEST)
  list(TRANSFORM ODELIX_${list}_SOURCES PREPEND ${odelix_root}/)
endforeach()
