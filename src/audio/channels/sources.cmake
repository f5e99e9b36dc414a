list(APPEND audio_sources
  ${CMAKE_CURRENT_LIST_DIR}/channel_killer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/channel_music.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_channel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_player_class.cpp)
