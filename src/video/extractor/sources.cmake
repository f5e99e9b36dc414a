list(APPEND video_sources ${CMAKE_CURRENT_LIST_DIR}/video_extractor.cpp)
