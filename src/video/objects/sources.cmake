# Video objects on slides: their time rules, clips, file holders and drawing.
list(APPEND video_sources ${CMAKE_CURRENT_LIST_DIR}/video_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/video_clip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/extractor_wrapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/viv_video.cpp)
list(APPEND video_deps viv_base viv_project viv_container viv_image viv_model viv_render)
