list(APPEND audio_sources
  ${CMAKE_CURRENT_LIST_DIR}/composite_converter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instance_fade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/volume_envelope.cpp)
