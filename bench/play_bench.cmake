# The player's cost per presented picture against ffmpeg, the channels that play in real
# time, and seek latency (play_bench). It draws through the player tests' fixture.
if(TARGET engine_player AND TARGET engine_player_fixture)
  add_executable(play_bench ${CMAKE_CURRENT_LIST_DIR}/play_bench.cpp)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PLAY_BENCH_AVCODEC REQUIRED IMPORTED_TARGET libavcodec libavutil)
  target_link_libraries(play_bench PRIVATE engine_player engine_player_fixture korvane_testsupport
                        PkgConfig::PLAY_BENCH_AVCODEC benchmark::benchmark)
  set_target_properties(play_bench PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
    BUILD_RPATH "${KORVANE_BIN_DIR}")
  add_dependencies(play_bench sorvat_aspen)
endif()

# The player against mpv on the same four files in four windows (mpv_bench).
if(TARGET engine_player AND TARGET engine_player_fixture AND TARGET recwriter_mp4)
  add_executable(mpv_bench ${CMAKE_CURRENT_LIST_DIR}/mpv_bench.cpp)
  target_link_libraries(mpv_bench PRIVATE engine_player engine_player_fixture recwriter_mp4
                        korvane_testsupport benchmark::benchmark)
  set_target_properties(mpv_bench PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
    BUILD_RPATH "${KORVANE_BIN_DIR}")
  add_dependencies(mpv_bench sorvat_mp4)
endif()
