# The theme: korvane_themegen draws every picture of theme-manifest.txt from the SVG files of
# svg/ at build time. Theme pictures land in bin/Theme/; the icon, the check-box states and the
# slider cursor are compiled into the UI library (resource prefix /korvane).
find_package(Qt6 6.4 REQUIRED COMPONENTS Svg)

set(KORVANE_THEME_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(korvane_themegen
  ${KORVANE_THEME_DIR}/ThemeGen.cpp
  ${KORVANE_THEME_DIR}/ThemeManifest.cpp
  ${KORVANE_THEME_DIR}/GifEncoder.cpp)
set_target_properties(korvane_themegen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
target_include_directories(korvane_themegen PRIVATE ${KORVANE_THEME_DIR})
target_link_libraries(korvane_themegen PRIVATE common Qt6::Gui Qt6::Svg)

set(korvane_theme_manifest ${KORVANE_THEME_DIR}/theme-manifest.txt)
file(GLOB korvane_theme_svgs CONFIGURE_DEPENDS ${KORVANE_THEME_DIR}/svg/*.svg)
set(korvane_compiled_dir ${CMAKE_CURRENT_BINARY_DIR}/compiled)
set(korvane_compiled_pictures
  ${korvane_compiled_dir}/icon_128_16.png
  ${korvane_compiled_dir}/icon_128_32.png
  ${korvane_compiled_dir}/icon_128_48.png
  ${korvane_compiled_dir}/icon_128_256.png
  ${korvane_compiled_dir}/bitmap_186.bmp
  ${korvane_compiled_dir}/cursor_164.png)
set(korvane_theme_stamp ${CMAKE_CURRENT_BINARY_DIR}/theme.stamp)
add_custom_command(
  OUTPUT ${korvane_theme_stamp} ${korvane_compiled_pictures}
  # A build tool, not under test: the sanitizers of a sanitizer build report nothing from it.
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          TSAN_OPTIONS=report_bugs=0
          $<TARGET_FILE:korvane_themegen> ${korvane_theme_manifest} ${KORVANE_THEME_DIR}/svg
          ${KORVANE_BIN_DIR}/Theme ${korvane_compiled_dir}
  COMMAND ${CMAKE_COMMAND} -E touch ${korvane_theme_stamp}
  DEPENDS korvane_themegen ${korvane_theme_manifest} ${korvane_theme_svgs}
  COMMENT "Drawing the theme"
  VERBATIM)
add_custom_target(korvane_theme ALL DEPENDS ${korvane_theme_stamp})

qt_add_resources(korvane_uilib korvane_compiled_pictures
  PREFIX /korvane
  BASE ${korvane_compiled_dir}
  FILES ${korvane_compiled_pictures})
add_dependencies(korvane_uilib korvane_theme)
