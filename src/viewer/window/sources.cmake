list(APPEND viewer_sources
  ${CMAKE_CURRENT_LIST_DIR}/mouse_monitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_mode.cpp)
# Placements use the device's rectangles.
list(APPEND viewer_deps viv_render)
