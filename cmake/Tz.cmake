# Build cost. Test programs compile without optimisation and with line
# tables only: they are compiled far more often than they run long. They
# share one precompiled header of GoogleTest and the standard library.
set(TZ_TEST_COMPILE_OPTIONS -O0 -g1 CACHE STRING "Compile options of the test programs")
option(TZ_UNITY "Unity builds of the libraries that build cleanly that way" ON)
# The test programs and fuzz targets link with lld where it is installed: it
# links these large programs (under the sanitizers most of all) in a quarter
# of the default linker's time. The program and its libraries keep the
# default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TZ_HAVE_LLD)
set(TZ_TEST_LINK_OPTIONS "")
if(TZ_HAVE_LLD)
  set(TZ_TEST_LINK_OPTIONS -fuse-ld=lld)
endif()

# tz_shared_link(<name>): how the program's shared libraries link. Calls
# from a library to its own functions bind inside it when it is linked
# (-Bsymbolic-functions), so the loader resolves them by no symbol lookup at
# start; -O1 gives the loader a tighter symbol hash table.
function(tz_shared_link name)
  target_link_options(${name} PRIVATE LINKER:-Bsymbolic-functions LINKER:-O1)
endfunction()

# tz_library(<name> DIR <dir> DEPS <libs...> [SUBDIRS <folders...>] [UNITY])
# A shared library made of <dir>/src/*.cpp (or, with SUBDIRS, of the sources of
# those folders of <dir>/src) with public headers in <dir>/include,
# and, when tests are on, one GoogleTest program of <dir>/tests/*.cpp. UNITY
# compiles its sources in batches (when TZ_UNITY is on).
function(tz_library name)
  cmake_parse_arguments(T "UNITY" "DIR" "DEPS;TEST_DEPS;SUBDIRS" ${ARGN})
  set(_globs ${T_DIR}/src/*.cpp)
  if(T_SUBDIRS)
    list(TRANSFORM T_SUBDIRS PREPEND ${T_DIR}/src/ OUTPUT_VARIABLE _globs)
    list(TRANSFORM _globs APPEND /*.cpp)
  endif()
  file(GLOB _src CONFIGURE_DEPENDS ${_globs})
  add_library(${name} SHARED ${_src})
  tz_shared_link(${name})
  target_include_directories(${name} PUBLIC ${T_DIR}/include)
  target_link_libraries(${name} PUBLIC ${T_DEPS})
  if(T_UNITY AND TZ_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A file's private types look like a header's to the compiler in a batch.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  tz_tests(${name}_tests DIR ${T_DIR}/tests DEPS ${name} ${T_TEST_DEPS})
endfunction()

# The precompiled headers the test programs reuse, made once per build:
# tz_testpch (GoogleTest and the standard library) and, for programs that
# link the Qt layers, tz_testpch_gui (the same and Qt Widgets; Qt's targets
# compile position-independent code, so the two cannot be one).
function(tz_test_pch pch)
  if(TARGET ${pch})
    return()
  endif()
  # A program, so that it is compiled as the test programs that reuse it.
  add_executable(${pch} ${CMAKE_SOURCE_DIR}/cmake/TestPch.cpp)
  target_link_libraries(${pch} PRIVATE GTest::gtest)
  target_compile_options(${pch} PRIVATE ${TZ_TEST_COMPILE_OPTIONS})
  target_compile_definitions(${pch} PRIVATE TZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set(_headers <gtest/gtest.h> <algorithm> <cstdint> <filesystem> <fstream> <functional> <map>
               <memory> <set> <sstream> <string> <thread> <vector>)
  if(pch STREQUAL "tz_testpch_gui")
    target_link_libraries(${pch} PRIVATE Qt6::Widgets)
    list(APPEND _headers <QtWidgets/QApplication> <QtWidgets/QWidget> <QtWidgets/QMainWindow>
                         <QtWidgets/QDialog> <QtWidgets/QLineEdit> <QtWidgets/QPushButton>)
  endif()
  target_precompile_headers(${pch} PRIVATE ${_headers})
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
  target_compile_options(${name} PRIVATE ${TZ_TEST_COMPILE_OPTIONS})
  target_link_options(${name} PRIVATE ${TZ_TEST_LINK_OPTIONS})
  set(_pch tz_testpch)
  set(_gui ${T_DEPS})
  list(FILTER _gui INCLUDE REGEX "^(tzgui|tzui|tzgui_testing)$")
  if(_gui)
    set(_pch tz_testpch_gui)
  endif()
  tz_test_pch(${_pch})
  target_precompile_headers(${name} REUSE_FROM ${_pch})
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
  # The exports only the tests call are built into the plug-ins of a build
  # with the tests only (PluginExport.h).
  if(TZ_BUILD_TESTS)
    target_compile_definitions(${name} PRIVATE TZ_PLUGIN_TEST_DOORS)
  endif()
  if(NOT T_ALLOW_UNDEFINED AND NOT TZ_SANITIZE AND NOT TZ_FUZZ AND NOT TZ_TSAN)
    target_link_options(${name} PRIVATE LINKER:--no-undefined)
  endif()
  tz_tests(${name}_tests DIR ${T_DIR}/tests DEPS ${T_DEPS} ${T_TEST_DEPS})
  if(TARGET ${name}_tests)
    add_dependencies(${name}_tests ${name})
  endif()
endfunction()

# Qt's widget headers cost most of the compile of a file that uses them. The
# targets that link Qt Widgets (directly or through their libraries: the
# plug-ins, their Qt libraries, the program and the benchmarks) and compile
# at least three files get one precompiled header of them each; tzgui, tzui
# and the test programs have their own. Call once, after every target exists.
set(TZ_QT_PCH_HEADERS
  <QtWidgets/QApplication> <QtWidgets/QWidget> <QtWidgets/QMainWindow> <QtWidgets/QDialog>
  <QtWidgets/QLineEdit> <QtWidgets/QPushButton> <QtWidgets/QLabel> <QtWidgets/QVBoxLayout>
  <QtWidgets/QComboBox> <QtWidgets/QCheckBox> <QtWidgets/QDialogButtonBox> <QtGui/QFont>
  <functional> <map> <memory> <string> <vector>)

# Sets <out> to TRUE when <target> links Qt6::Widgets, through any depth.
function(_tz_links_qt_widgets target out)
  get_property(_known GLOBAL PROPERTY _TZ_QT_LINKS_${target} SET)
  if(_known)
    get_property(_v GLOBAL PROPERTY _TZ_QT_LINKS_${target})
    set(${out} ${_v} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY _TZ_QT_LINKS_${target} FALSE)
  get_target_property(_type ${target} TYPE)
  set(_libs "")
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(_direct ${target} LINK_LIBRARIES)
    if(_direct)
      list(APPEND _libs ${_direct})
    endif()
  endif()
  get_target_property(_iface ${target} INTERFACE_LINK_LIBRARIES)
  if(_iface)
    list(APPEND _libs ${_iface})
  endif()
  set(_v FALSE)
  foreach(_lib IN LISTS _libs)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _lib "${_lib}")
    if(_lib STREQUAL "Qt6::Widgets")
      set(_v TRUE)
      break()
    endif()
    if(_lib MATCHES "^[A-Za-z0-9_:.+-]+$" AND TARGET ${_lib} AND NOT _lib MATCHES "^Qt6::")
      _tz_links_qt_widgets(${_lib} _sub)
      if(_sub)
        set(_v TRUE)
        break()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY _TZ_QT_LINKS_${target} ${_v})
  set(${out} ${_v} PARENT_SCOPE)
endfunction()

function(tz_qt_pch_all)
  if(NOT TZ_BUILD_GUI)
    return()
  endif()
  set(_dirs ${CMAKE_SOURCE_DIR})
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_subdirs DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_subdirs})
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_t IN LISTS _targets)
      get_target_property(_type ${_t} TYPE)
      if(NOT _type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
        continue()
      endif()
      get_target_property(_own ${_t} PRECOMPILE_HEADERS)
      get_target_property(_reuse ${_t} PRECOMPILE_HEADERS_REUSE_FROM)
      if(_own OR _reuse)
        continue()
      endif()
      get_target_property(_src ${_t} SOURCES)
      list(FILTER _src INCLUDE REGEX "\\.(cpp|cxx|cc)$")
      list(LENGTH _src _n)
      if(_n LESS 3)
        continue()
      endif()
      _tz_links_qt_widgets(${_t} _qt)
      if(_qt)
        target_precompile_headers(${_t} PRIVATE ${TZ_QT_PCH_HEADERS})
      endif()
    endforeach()
  endwhile()
endfunction()
