list(APPEND viewer_sources
  ${CMAKE_CURRENT_LIST_DIR}/cups_printer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdf_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_portal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slide_saving.cpp)
# Print jobs go to CUPS; the page is a PDF whose picture is deflated.
find_package(Cups REQUIRED)
find_package(ZLIB REQUIRED)
list(APPEND viewer_private_deps Cups::Cups ZLIB::ZLIB)
# Save asks the desktop's file chooser portal over the session bus.
find_package(PkgConfig REQUIRED)
pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)
list(APPEND viewer_private_deps PkgConfig::DBUS)
