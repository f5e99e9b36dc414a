list(APPEND viewer_sources ${CMAKE_CURRENT_LIST_DIR}/print_dialog.cpp)
