# Frame ring: the queues of compressed frames between a channel's reader and its presenter.
add_library(engine_framering STATIC ${CMAKE_CURRENT_LIST_DIR}/FrameBuffer.cpp)
target_include_directories(engine_framering PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(engine_framering PUBLIC common)
list(APPEND KORVANE_ENGINE_PARTS engine_framering)

korvane_add_gtest(engine_framering_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/FrameBufferTest.cpp
  LIBS engine_framering)
