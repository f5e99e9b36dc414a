list(APPEND audio_sources
  ${CMAKE_CURRENT_LIST_DIR}/ogg_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wma_library.cpp)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
list(APPEND audio_private_deps PkgConfig::VORBISFILE)
