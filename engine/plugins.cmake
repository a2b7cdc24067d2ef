# Plug-in manager: finds, loads and chooses the recording plug-ins.
add_library(engine_plugins STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AVFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AVFileEntity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AVFileMgr.cpp)
target_include_directories(engine_plugins PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# plugin_framework supplies the plain file copy used for plug-ins without their own.
target_link_libraries(engine_plugins PUBLIC common plugin_records PRIVATE plugin_framework
                      ${CMAKE_DL_LIBS})
list(APPEND KORVANE_ENGINE_PARTS engine_plugins)

if(KORVANE_BUILD_TESTS)
  # Test plug-ins and log probes live in the test tree, never in bin/plugin/.
  set(engine_test_modules ${CMAKE_BINARY_DIR}/tests/engine-modules)
  foreach(variant full partial)
    add_library(engine_testplugin_${variant} MODULE ${CMAKE_CURRENT_LIST_DIR}/tests/TestPlugin.cpp)
    target_link_libraries(engine_testplugin_${variant} PRIVATE plugin_records ${CMAKE_DL_LIBS})
    korvane_private_statics(engine_testplugin_${variant})
    set_target_properties(engine_testplugin_${variant} PROPERTIES
      PREFIX "" OUTPUT_NAME testplugin_${variant}
      LIBRARY_OUTPUT_DIRECTORY ${engine_test_modules})
  endforeach()
  target_compile_definitions(engine_testplugin_partial PRIVATE TEST_PLUGIN_PARTIAL)
  foreach(probe a b)
    add_library(engine_logprobe_${probe} MODULE ${CMAKE_CURRENT_LIST_DIR}/tests/LogProbe.cpp)
    target_link_libraries(engine_logprobe_${probe} PRIVATE common)
    target_compile_definitions(engine_logprobe_${probe} PRIVATE LOG_PROBE_MODULE="logprobe_${probe}")
    korvane_private_statics(engine_logprobe_${probe})
    set_target_properties(engine_logprobe_${probe} PROPERTIES
      PREFIX "" OUTPUT_NAME logprobe_${probe}
      LIBRARY_OUTPUT_DIRECTORY ${engine_test_modules})
  endforeach()

  set(engine_plugins_test_libs engine_plugins)
  if(TARGET recwriter_aspen)
    list(APPEND engine_plugins_test_libs recwriter_aspen)
  endif()
  korvane_add_gtest(engine_plugins_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/AVFileMgrTest.cpp
    LIBS ${engine_plugins_test_libs})
  target_compile_definitions(engine_plugins_tests PRIVATE
    TEST_PLUGIN_FULL="$<TARGET_FILE:engine_testplugin_full>"
    TEST_PLUGIN_PARTIAL="$<TARGET_FILE:engine_testplugin_partial>"
    LOG_PROBE_A="$<TARGET_FILE:engine_logprobe_a>"
    LOG_PROBE_B="$<TARGET_FILE:engine_logprobe_b>")
  add_dependencies(engine_plugins_tests engine_testplugin_full engine_testplugin_partial
                   engine_logprobe_a engine_logprobe_b)
  # The AVI-family plug-in is loaded for real when it is part of the build.
  if(TARGET sorvat_aspen)
    add_dependencies(engine_plugins_tests sorvat_aspen)
  endif()
  if(TARGET recwriter_aspen)
    target_compile_definitions(engine_plugins_tests PRIVATE HAVE_ASPEN_WRITER)
  endif()
endif()
