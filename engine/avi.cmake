# The AVI writer the conversion writes its output with.
add_library(engine_avi STATIC ${CMAKE_CURRENT_LIST_DIR}/avi/AviWriter.cpp)
target_include_directories(engine_avi PUBLIC ${CMAKE_CURRENT_LIST_DIR}/avi)
target_link_libraries(engine_avi PUBLIC common)
list(APPEND KORVANE_ENGINE_PARTS engine_avi)

if(TARGET recwriter_clips)
  korvane_add_gtest(engine_avi_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/avi/tests/AviWriterTest.cpp
    LIBS engine_avi recwriter_clips)
endif()
