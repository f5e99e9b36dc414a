list(APPEND viewer_sources
  ${CMAKE_CURRENT_LIST_DIR}/input_mapping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_codes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigation.cpp)
# The move detector is the overlay's.
list(APPEND viewer_deps viv_engine)
