list(APPEND viewer_sources
  ${CMAKE_CURRENT_LIST_DIR}/dialog_in_show.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_painting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print_request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_dialog.cpp)
# Dialog texts are drawn by the player's own text renderer.
list(APPEND viewer_deps viv_text)
