# libvelarn.so: every static part of the engine behind the exported AVPLAY_* functions of
# AVPlay.h, and nothing else exported. The conversion and separation exports have files of
# their own, taken in when they are there.
if(TARGET engine_player AND TARGET ostrix)
  set(velarn_sources
    ${CMAKE_CURRENT_LIST_DIR}/AVPlayExports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExportSupport.cpp)
  foreach(part AVPlayConvert AVPlaySeparation)
    if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/${part}.cpp)
      list(APPEND velarn_sources ${CMAKE_CURRENT_LIST_DIR}/${part}.cpp)
    endif()
  endforeach()
  add_library(velarn SHARED ${velarn_sources})
  set_target_properties(velarn PROPERTIES OUTPUT_NAME velarn)
  # Callers see AVPlay.h and the records and display types it uses, not the engine's code.
  target_include_directories(velarn PUBLIC
    ${CMAKE_CURRENT_LIST_DIR}
    $<TARGET_PROPERTY:plugin_records,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:common,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(velarn PUBLIC ostrix PRIVATE ${KORVANE_ENGINE_PARTS})
  korvane_private_statics(velarn)
  # Vague-linkage symbols of the standard library would be exported too without it.
  target_link_options(velarn PRIVATE -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/velarn.map)
  set_property(TARGET velarn APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/velarn.map)
endif()

# The whole engine through the exports alone, as the main program uses it.
if(TARGET velarn AND TARGET engine_player_fixture)
  korvane_add_gtest(engine_exports_tests DISPLAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/AVPlayExportsTest.cpp
    LIBS velarn engine_player_fixture)
  add_dependencies(engine_exports_tests sorvat_aspen)

  # Also run under the address and thread sanitizers (build directories of their own). The
  # software displayer keeps the GL driver's own threads out of the picture.
  korvane_add_gtest(engine_play_stress DISPLAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/PlayStressTest.cpp
    LIBS velarn engine_player_fixture
    TIMEOUT 600
    ENV KORVANE_SOFTWARE_DISPLAY=1)
  add_dependencies(engine_play_stress sorvat_aspen)

  # Every format the recording writer makes, played and stepped through the exports.
  if(TARGET recwriter_all_formats)
    korvane_add_gtest(engine_format_play_tests DISPLAY
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/PlayFormatsTest.cpp
      LIBS velarn engine_player_fixture recwriter_all_formats)
    foreach(fmt aspen cedar maple larch_birch larch mp4)
      if(TARGET sorvat_${fmt})
        add_dependencies(engine_format_play_tests sorvat_${fmt})
      endif()
    endforeach()
  endif()
endif()
