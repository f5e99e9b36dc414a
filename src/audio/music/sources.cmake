list(APPEND audio_sources
  ${CMAKE_CURRENT_LIST_DIR}/composite_params.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_options_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/play_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/video_sounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/viv_music_source.cpp)
list(APPEND audio_deps viv_project viv_container viv_show)
