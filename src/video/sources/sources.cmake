list(APPEND video_sources ${CMAKE_CURRENT_LIST_DIR}/yuv_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_source.cpp ${CMAKE_CURRENT_LIST_DIR}/frame_source_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gif_video_source.cpp ${CMAKE_CURRENT_LIST_DIR}/win_video_source.cpp)
