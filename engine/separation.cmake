# GPS-data separation: a channel file's information blocks as text, and its audio frames,
# read on a thread of its own.
if(TARGET engine_source)
  add_library(engine_separation STATIC ${CMAKE_CURRENT_LIST_DIR}/GPSDataSeparation.cpp)
  target_include_directories(engine_separation PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(engine_separation PUBLIC common engine_source)
  list(APPEND KORVANE_ENGINE_PARTS engine_separation)
endif()

if(TARGET engine_separation AND TARGET recwriter_aspen)
  korvane_add_gtest(engine_separation_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/ConvertFixture.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/SeparationTest.cpp
    LIBS engine_separation recwriter_aspen PkgConfig::ENGINE_VIDEO_AV)
  if(TARGET engine_separation_tests AND TARGET sorvat_aspen)
    add_dependencies(engine_separation_tests sorvat_aspen)
  endif()
endif()
