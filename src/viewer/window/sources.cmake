list(APPEND viewer_sources
  ${CMAKE_CURRENT_LIST_DIR}/mouse_monitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_mode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_desktop.cpp)
# Placements use the device's rectangles.
list(APPEND viewer_deps viv_render)
# The window manager's frame, the compositor and other windows are asked of X11 itself.
find_package(X11 REQUIRED)
list(APPEND viewer_private_deps X11::X11)
