list(APPEND video_sources ${CMAKE_CURRENT_LIST_DIR}/yuv_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_source.cpp)
