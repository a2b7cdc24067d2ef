# Audio decoding: AAC through FAAD2, G.711 from tables, the recorders' voice codings through
# the voice decoder (outside/hivoice).
find_path(KORVANE_FAAD_INCLUDE_DIR neaacdec.h REQUIRED)
find_library(KORVANE_FAAD_LIBRARY faad REQUIRED)

add_library(engine_audio STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ADEC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ADECFaad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ADECFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ADECG711.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ADECHis.cpp)
target_include_directories(engine_audio PUBLIC ${CMAKE_CURRENT_LIST_DIR}
                           PRIVATE ${KORVANE_FAAD_INCLUDE_DIR})
target_link_libraries(engine_audio PUBLIC common plugin_records hivoice
                      PRIVATE ${KORVANE_FAAD_LIBRARY})
list(APPEND KORVANE_ENGINE_PARTS engine_audio)

korvane_add_gtest(engine_audio_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/AudioDecoderTest.cpp
  LIBS engine_audio hivoice_testsupport)
