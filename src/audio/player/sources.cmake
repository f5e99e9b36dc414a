list(APPEND audio_sources
  ${CMAKE_CURRENT_LIST_DIR}/music_loader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/play_items.cpp
  ${CMAKE_CURRENT_LIST_DIR}/viv_channel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/viv_music_player.cpp)
list(APPEND audio_deps viv_show viv_container)
