list(APPEND audio_sources ${CMAKE_CURRENT_LIST_DIR}/media_container.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media_library.cpp ${CMAKE_CURRENT_LIST_DIR}/media_video.cpp)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample libswscale)
list(APPEND audio_private_deps PkgConfig::FFMPEG)
