# Conversion of recordings to AVI files: H.264 copied, or the channels tiled and encoded to
# MPEG-4 with Xvid; the chosen channel's audio as PCM, information blocks as text.
find_path(KORVANE_XVID_INCLUDE_DIR xvid.h)
find_library(KORVANE_XVID_LIBRARY xvidcore)

if(TARGET engine_source AND TARGET engine_avi AND TARGET engine_audio AND KORVANE_XVID_LIBRARY
   AND KORVANE_XVID_INCLUDE_DIR)
  add_library(engine_convert STATIC
    ${CMAKE_CURRENT_LIST_DIR}/AVConvert.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReadCrew.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SrcData.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WriteQueue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XvidEncore.cpp)
  target_include_directories(engine_convert PUBLIC ${CMAKE_CURRENT_LIST_DIR}
                             PRIVATE ${KORVANE_XVID_INCLUDE_DIR})
  target_link_libraries(engine_convert PUBLIC common engine_source engine_avi engine_audio
                        PRIVATE ${KORVANE_XVID_LIBRARY})
  list(APPEND KORVANE_ENGINE_PARTS engine_convert)
endif()

if(TARGET engine_convert AND TARGET recwriter_aspen)
  korvane_add_gtest(engine_convert_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/ConvertFixture.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/ConvertTest.cpp
    LIBS engine_convert recwriter_aspen PkgConfig::ENGINE_VIDEO_AV
    TIMEOUT 600)
  if(TARGET engine_convert_tests AND TARGET sorvat_aspen)
    add_dependencies(engine_convert_tests sorvat_aspen)
  endif()
  # HEVC sources come from the MP4 plug-in, when both it and its writer are built.
  if(TARGET engine_convert_tests AND TARGET recwriter_mp4 AND TARGET sorvat_mp4)
    target_link_libraries(engine_convert_tests PRIVATE recwriter_mp4)
    target_compile_definitions(engine_convert_tests PRIVATE HAVE_MP4_WRITER)
    add_dependencies(engine_convert_tests sorvat_mp4)
  endif()
  # Recordings with a main and a sub-stream come from the packet-container plug-in.
  if(TARGET engine_convert_tests AND TARGET recwriter_larch_birch AND TARGET sorvat_larch_birch)
    target_link_libraries(engine_convert_tests PRIVATE recwriter_larch_birch)
    target_compile_definitions(engine_convert_tests PRIVATE HAVE_BIRCH_WRITER)
    add_dependencies(engine_convert_tests sorvat_larch_birch)
  endif()
  # Voice-coded sound comes from the ".h264" plug-in.
  if(TARGET engine_convert_tests AND TARGET recwriter_maple AND TARGET sorvat_maple)
    target_link_libraries(engine_convert_tests PRIVATE recwriter_maple)
    target_compile_definitions(engine_convert_tests PRIVATE HAVE_MAPLE_WRITER)
    add_dependencies(engine_convert_tests sorvat_maple)
  endif()
endif()

# Conversion and separation through libvelarn's exports; the library is defined after this
# part, so the test is added once the directory is read.
function(korvane_convert_exports_tests)
  if(TARGET velarn AND TARGET recwriter_aspen)
    korvane_add_gtest(engine_convert_exports_tests
      SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/tests/ConvertExportsTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/tests/ConvertFixture.cpp
      LIBS velarn recwriter_aspen PkgConfig::ENGINE_VIDEO_AV
      TIMEOUT 600)
    if(TARGET engine_convert_exports_tests AND TARGET sorvat_aspen)
      add_dependencies(engine_convert_exports_tests sorvat_aspen)
    endif()
    # Recordings cut short while they are converted are ".grec" ones.
    if(TARGET engine_convert_exports_tests AND TARGET recwriter_cedar AND TARGET sorvat_cedar)
      target_link_libraries(engine_convert_exports_tests PRIVATE recwriter_cedar)
      target_compile_definitions(engine_convert_exports_tests PRIVATE HAVE_CEDAR_WRITER)
      add_dependencies(engine_convert_exports_tests sorvat_cedar)
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL korvane_convert_exports_tests)
