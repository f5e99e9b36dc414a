list(APPEND audio_sources
  ${CMAKE_CURRENT_LIST_DIR}/converter_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media_info_extractor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mpeg_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pcm_resampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav_converter.cpp)
list(APPEND audio_sources
  ${CMAKE_CURRENT_LIST_DIR}/adpcm_converter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dll_converter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ffmpeg_converter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mpeg_converter.cpp)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
list(APPEND audio_private_deps PkgConfig::MPG123)
