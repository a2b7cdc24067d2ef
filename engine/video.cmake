# Video decoding (H.264 and HEVC through libavcodec, optionally on a VA-API device), the
# capture of the last picture as BMP or JPEG, and the draw-window wrapper the pictures are
# presented through. Draw windows and the capture's colour conversion come from libostrix.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ENGINE_VIDEO_AV REQUIRED IMPORTED_TARGET libavcodec libavutil libswscale)
find_package(JPEG REQUIRED)

if(TARGET ostrix)
  add_library(engine_video STATIC
    ${CMAKE_CURRENT_LIST_DIR}/DecodedPicture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Draw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PictureFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VDEC.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VDECH264.cpp
    ${CMAKE_CURRENT_LIST_DIR}/YuvPlanes.cpp)
  target_include_directories(engine_video PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(engine_video
    PUBLIC common ostrix
    PRIVATE PkgConfig::ENGINE_VIDEO_AV JPEG::JPEG)
  list(APPEND KORVANE_ENGINE_PARTS engine_video)
endif()

if(TARGET engine_video AND TARGET recwriter_clips)
  korvane_add_gtest(engine_video_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/CaptureTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/VDecTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/YuvPlanesTest.cpp
    LIBS engine_video recwriter_clips PkgConfig::ENGINE_VIDEO_AV JPEG::JPEG)
endif()

# Pictures through real draw windows of libostrix (Xvfb).
if(TARGET engine_video AND EXISTS ${CMAKE_SOURCE_DIR}/display/tests/TestWindow.cpp)
  find_package(X11 REQUIRED)
  korvane_add_gtest(engine_draw_tests DISPLAY
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/DrawTest.cpp
      ${CMAKE_SOURCE_DIR}/display/tests/TestWindow.cpp
    LIBS engine_video X11::X11)
  if(TARGET engine_draw_tests)
    target_include_directories(engine_draw_tests PRIVATE ${CMAKE_SOURCE_DIR}/display/tests)
  endif()
endif()
