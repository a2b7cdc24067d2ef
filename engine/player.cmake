# The channel player and the multi-channel player behind every player handle, and the
# engine's handle table. Players read through the plug-in manager, queue in frame rings,
# decode and present through the video part and sound through the wrappers.
if(TARGET engine_plugins AND TARGET engine_framering AND TARGET engine_audio
   AND TARGET engine_video AND TARGET engine_wrappers)
  add_library(engine_player STATIC
    ${CMAKE_CURRENT_LIST_DIR}/AudioFormatWatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EngineHandles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MulPlay.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlayClock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Player.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VoiceFrames.cpp)
  target_include_directories(engine_player PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(engine_player PUBLIC common plugin_records engine_plugins
                        engine_framering engine_audio engine_video engine_wrappers)
  list(APPEND KORVANE_ENGINE_PARTS engine_player)

  korvane_add_gtest(engine_player_unit_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/AudioFormatWatchTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/EngineHandlesTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/PlayRatesTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/VoiceFramesTest.cpp
    LIBS engine_player)

  # Real recordings through the real AVI-family plug-in, decoder and display library, into
  # X windows, with the tick count moved by the test.
  if(KORVANE_BUILD_TESTS AND TARGET recwriter_aspen AND TARGET sorvat_aspen)
    find_package(X11 REQUIRED)
    add_library(engine_player_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/PlayFixture.cpp)
    target_include_directories(engine_player_fixture PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tests)
    # Header-only use of the engine (AVPlay.h), so the fixture serves the tests of the
    # static parts and those of libvelarn alike.
    target_include_directories(engine_player_fixture PUBLIC
      ${CMAKE_CURRENT_LIST_DIR} $<TARGET_PROPERTY:ostrix,INTERFACE_INCLUDE_DIRECTORIES>)
    target_link_libraries(engine_player_fixture PUBLIC plugin_records recwriter_aspen X11::X11)
    korvane_add_gtest(engine_player_tests DISPLAY
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/MulPlayTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/PauseStillTest.cpp
      LIBS engine_player engine_player_fixture)
    add_dependencies(engine_player_tests sorvat_aspen)

    # Groups whose channels start apart, in every format that stamps frames with the
    # recorder's clock, and recordings whose index lost its tail, written through the
    # recording writer's format registry.
    if(TARGET recwriter_all_formats)
      korvane_add_gtest(engine_group_tests DISPLAY
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/StaggeredGroupTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/CutIndexSeekTest.cpp
        LIBS engine_player engine_player_fixture recwriter_all_formats)
      foreach(fmt aspen cedar maple larch_birch larch)
        if(TARGET sorvat_${fmt})
          add_dependencies(engine_group_tests sorvat_${fmt})
        endif()
      endforeach()
    endif()

    # Streams as cameras and phones write them, in MP4 and the AVI family, against
    # libavcodec's own decode.
    if(TARGET recwriter_mp4 AND TARGET sorvat_mp4)
      pkg_check_modules(STREAM_TEST_AV REQUIRED IMPORTED_TARGET libavcodec libswscale libavutil)
      korvane_add_gtest(engine_stream_tests DISPLAY TIMEOUT 900
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/StreamPictureTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/CaptureFormatsTest.cpp
        LIBS engine_player engine_player_fixture recwriter_mp4 PkgConfig::STREAM_TEST_AV)
      add_dependencies(engine_stream_tests sorvat_aspen sorvat_mp4)
    endif()
  endif()
endif()
