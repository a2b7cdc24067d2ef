# The sound wrapper: one sound output of libostrix per channel, refilled from the channel's
# audio ring through its audio decoder. (The draw-window wrapper is built with the video
# part, which presents through it.)
if(TARGET ostrix AND TARGET engine_framering AND TARGET engine_audio)
  add_library(engine_wrappers STATIC ${CMAKE_CURRENT_LIST_DIR}/Wave.cpp)
  target_include_directories(engine_wrappers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(engine_wrappers PUBLIC common ostrix engine_framering engine_audio)
  list(APPEND KORVANE_ENGINE_PARTS engine_wrappers)
endif()

if(TARGET engine_wrappers AND TARGET recwriter_clips)
  korvane_add_gtest(engine_wrappers_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/WaveTest.cpp
    LIBS engine_wrappers recwriter_clips)
endif()
