# tz_library(<name> DIR <dir> DEPS <libs...>)
# A shared library made of <dir>/src/*.cpp with public headers in <dir>/include,
# and, when tests are on, one GoogleTest program of <dir>/tests/*.cpp.
function(tz_library name)
  cmake_parse_arguments(T "" "DIR" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${T_DIR}/src/*.cpp)
  add_library(${name} SHARED ${_src})
  target_include_directories(${name} PUBLIC ${T_DIR}/include)
  target_link_libraries(${name} PUBLIC ${T_DEPS})
  tz_tests(${name}_tests DIR ${T_DIR}/tests DEPS ${name} ${T_TEST_DEPS})
endfunction()

# tz_tests(<name> DIR <dir> DEPS <libs...>): one test program of <dir>/*.cpp.
function(tz_tests name)
  cmake_parse_arguments(T "" "DIR" "DEPS" ${ARGN})
  if(NOT TZ_BUILD_TESTS)
    return()
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  if(NOT _tests)
    return()
  endif()
  add_executable(${name} ${_tests})
  target_link_libraries(${name} PRIVATE ${T_DEPS} tz_testmain GTest::gtest)
  target_compile_definitions(${name} PRIVATE TZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# tz_plugin(<name> SOURCES <files...> [DIR <dir>] [DEPS <libs...>]
#           [TEST_DEPS <libs...>] [ALLOW_UNDEFINED])
# A plug-in "<name>.so" in the plug-in folder (${TZ_PLUGIN_DIR}) made of
# SOURCES (relative to <dir>, by default the calling folder). Only its
# TZ_PLUGIN_EXPORT functions (tz/platform/PluginExport.h) are visible. It is
# linked with --no-undefined, so that a function nobody defines fails the
# build instead of the load; ALLOW_UNDEFINED lifts that (and a sanitizer build
# always does, its run-time library lives in the program). When tests are on,
# <dir>/tests/*.cpp become the test program <name>_tests, which depends on
# the plug-in.
function(tz_plugin name)
  cmake_parse_arguments(T "ALLOW_UNDEFINED" "DIR" "SOURCES;DEPS;TEST_DEPS" ${ARGN})
  if(NOT T_DIR)
    set(T_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  list(TRANSFORM T_SOURCES PREPEND ${T_DIR}/)
  add_library(${name} MODULE ${T_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${TZ_PLUGIN_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE tzplatform ${T_DEPS})
  if(NOT T_ALLOW_UNDEFINED AND NOT TZ_SANITIZE AND NOT TZ_FUZZ)
    target_link_options(${name} PRIVATE LINKER:--no-undefined)
  endif()
  tz_tests(${name}_tests DIR ${T_DIR}/tests DEPS ${T_DEPS} ${T_TEST_DEPS})
  if(TARGET ${name}_tests)
    add_dependencies(${name}_tests ${name})
  endif()
endfunction()
