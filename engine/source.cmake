# Sequential reading of one channel file for conversion and GPS-data separation, and the
# text form of information blocks (NMEA "$GPRMC" sentence with the G-sensor values).
if(TARGET engine_plugins AND TARGET engine_video)
  add_library(engine_source STATIC
    ${CMAKE_CURRENT_LIST_DIR}/GprmcSentence.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GpsTextRecord.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SrcFile.cpp)
  target_include_directories(engine_source PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(engine_source PUBLIC common plugin_records engine_plugins engine_video)
  list(APPEND KORVANE_ENGINE_PARTS engine_source)
endif()

if(TARGET engine_source AND TARGET recwriter_aspen)
  korvane_add_gtest(engine_source_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/ConvertFixture.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/GprmcSentenceTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/GpsTextRecordTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/SrcFileTest.cpp
    LIBS engine_source recwriter_aspen PkgConfig::ENGINE_VIDEO_AV)
  if(TARGET engine_source_tests AND TARGET sorvat_aspen)
    add_dependencies(engine_source_tests sorvat_aspen)
  endif()
endif()
