list(APPEND audio_sources
  ${CMAKE_CURRENT_LIST_DIR}/converter_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media_info_extractor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mpeg_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pcm_resampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav_converter.cpp)
