list(APPEND viewer_sources
  ${CMAKE_CURRENT_LIST_DIR}/main_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/owner_jobs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/show_viewer.cpp)
# The engine thread plays the show in the window; the window is SDL's.
list(APPEND viewer_deps viv_engine viv_audio SDL2::SDL2)
