# Helpers shared by every part of the tree.
include_guard(GLOBAL)

# Libraries of our own export only what they mark; the static copy of common/ each one
# carries stays private to it.
function(korvane_private_statics target)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic)
  # The fuzz build's sanitizer runtimes come with the programs, not with each library.
  if(NOT KORVANE_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# korvane_add_plugin(<fmt> SOURCES ... [LIBS ...] [DATA files...]
#                    [VIDEO_DECODE] [NO_COPY_FILE] [NO_WATERMARK])
# Builds bin/plugin/avfile_<fmt>/libsorvat_<fmt>.so; DATA files are copied beside it.
# The framework's export layer is compiled into the module itself (symbols of the static
# libraries stay private); the options choose the exports that differ between plug-ins:
# VIDEO_DECODE exports AVFILE_FEGetVideoDecode, NO_COPY_FILE leaves out AVFILE_FECopyFile,
# NO_WATERMARK makes AVFILE_CheckWaterMark answer 1 for every frame.
set(KORVANE_PLUGIN_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/../plugins/framework/AVFileExports.cpp)
function(korvane_add_plugin fmt)
  cmake_parse_arguments(P "VIDEO_DECODE;NO_COPY_FILE;NO_WATERMARK" "" "SOURCES;LIBS;DATA" ${ARGN})
  set(target sorvat_${fmt})
  add_library(${target} MODULE ${P_SOURCES} ${KORVANE_PLUGIN_EXPORTS})
  target_compile_definitions(${target} PRIVATE KORVANE_PLUGIN_NAME="libsorvat_${fmt}")
  if(P_VIDEO_DECODE)
    target_compile_definitions(${target} PRIVATE AVFILE_WITH_VIDEO_DECODE)
  endif()
  if(P_NO_COPY_FILE)
    target_compile_definitions(${target} PRIVATE AVFILE_WITHOUT_COPY_FILE)
  endif()
  if(P_NO_WATERMARK)
    target_compile_definitions(${target} PRIVATE AVFILE_WATERMARK_NEVER)
  endif()
  set(dir ${KORVANE_BIN_DIR}/plugin/avfile_${fmt})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME libsorvat_${fmt}
    LIBRARY_OUTPUT_DIRECTORY ${dir})
  target_link_libraries(${target} PRIVATE plugin_framework common ${P_LIBS})
  korvane_private_statics(${target})
  foreach(f ${P_DATA})
    get_filename_component(name ${f} NAME)
    configure_file(${f} ${dir}/${name} COPYONLY)
  endforeach()
endfunction()

# korvane_add_gtest(<name> SOURCES ... [LIBS ...] [DISPLAY] [TIMEOUT s] [ENV k=v ...]
#                   [LABEL prefix])
# Test programs go to tests/ of the build tree (bin/ stays an installation). Every XDG
# folder points into the build tree's test-home, never at the user's own.
function(korvane_add_gtest name)
  if(NOT KORVANE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "DISPLAY" "TIMEOUT;LABEL" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/testing/support/SanitizerResident.cpp)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${KORVANE_BIN_DIR}")
  target_link_libraries(${name} PRIVATE ${T_LIBS} korvane_testsupport GTest::gtest GTest::gtest_main
                        GTest::gmock)
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  # The folders exist as they would in a real home: without a cache folder Mesa turns its
  # shader cache off, and LeakSanitizer's tracer has been seen to crash in that case.
  file(MAKE_DIRECTORY ${home}/config ${home}/data ${home}/state ${home}/cache)
  set(env
    XDG_CONFIG_HOME=${home}/config
    XDG_DATA_HOME=${home}/data
    XDG_STATE_HOME=${home}/state
    XDG_CACHE_HOME=${home}/cache
    KORVANE_BIN_DIR=${KORVANE_BIN_DIR}
    KORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}
    SDL_AUDIODRIVER=dummy
    DBUS_SESSION_BUS_ADDRESS=disabled:
    LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/testing/support/lsan.supp
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/testing/support/tsan.supp
    ${T_ENV})
  set(labels unit)
  set(runner "${CMAKE_COMMAND};-E;env;${env}")
  if(T_DISPLAY)
    set(labels display)
    # Each run has an X server of its own: windows of test programs running side by side
    # never cover each other or show up in each other's screenshots.
    set(runner "${CMAKE_SOURCE_DIR}/scripts/with-xvfb.sh;${runner}")
  endif()
  # One label per test, since gtest_discover_tests cannot pass a list: "app-display" is
  # found by both -L app and -L display.
  if(T_LABEL)
    set(labels ${T_LABEL}-${labels})
  endif()
  # The environment is set by running each test through "cmake -E env" (a property list
  # handed to gtest_discover_tests loses its separators).
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${runner}")
  include(GoogleTest)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT})
endfunction()
