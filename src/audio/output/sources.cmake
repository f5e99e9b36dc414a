list(APPEND audio_sources
  ${CMAKE_CURRENT_LIST_DIR}/play_counter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ring_plan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_timer_channel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_wave_out_buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_wave_out_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/volume.cpp)
list(APPEND audio_private_deps SDL2::SDL2)
