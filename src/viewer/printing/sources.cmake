list(APPEND viewer_sources
  ${CMAKE_CURRENT_LIST_DIR}/cups_printer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdf_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slide_saving.cpp)
# Print jobs go to CUPS; the page is a PDF whose picture is deflated.
find_package(Cups REQUIRED)
find_package(ZLIB REQUIRED)
list(APPEND viewer_private_deps Cups::Cups ZLIB::ZLIB)
