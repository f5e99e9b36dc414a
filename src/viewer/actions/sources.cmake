list(APPEND viewer_sources
  ${CMAKE_CURRENT_LIST_DIR}/action_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/child_reaper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/perform_action.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/show_change.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_limiter.cpp)
