list(APPEND audio_sources
  ${CMAKE_CURRENT_LIST_DIR}/mp3_shift_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stream_callbacks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_writer.cpp)
