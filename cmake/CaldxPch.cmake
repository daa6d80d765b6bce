# Precompiled headers for the outside headers (standard library, Qt,
# GoogleTest) that nearly every source parses.
#
# A few small owner targets each compile one precompiled header; every C++
# target of the build reuses the one that fits what it links (REUSE_FROM), so
# each header set is compiled once per build. The headers hold nothing of our
# own: an edit of one of our files never rebuilds them.
#
# The compiler takes a precompiled header only when the macros defined on the
# command line at its creation are defined alike where it is used, and code
# position settings match. So the owners define only what every target that
# reuses them defines too (the Qt and GoogleTest interface definitions), and
# executables are compiled position independent like the libraries (-fPIC).
#
# A target whose sources mostly compile one by one (out of the unity batches)
# and parse the same headers of ours may set CALDX_PCH_HEADERS to those
# headers: it then compiles a precompiled header of its own, of the standard
# library's headers and those, instead of reusing an owner's.
#
# caldx_pch_apply() runs once every folder has added its targets (see the
# top-level CMakeLists.txt): targets added later by any folder join without a
# line of their own. A target that must keep out sets CALDX_NO_PCH. It also
# gives every target that links GoogleTest CALDX_TEST_COMPILE_OPTIONS.

set(caldx_pch_std
  <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstdio> <cstdlib>
  <cstring> <deque> <filesystem> <fstream> <functional> <list> <map> <memory> <mutex>
  <optional> <set> <sstream> <string> <thread> <unordered_map> <utility> <vector>)
set(caldx_pch_qt
  <QApplication> <QDialog> <QDir> <QLabel> <QLineEdit> <QListWidget> <QPointer> <QPushButton>
  <QString> <QTimer> <QWidget>)
set(caldx_pch_gtest <gtest/gtest.h>)

# Owner targets: caldx_pch_std, caldx_pch_qt, caldx_pch_gtest, caldx_pch_gtest_qt.
function(caldx_pch_owners)
  set(dummy ${CMAKE_BINARY_DIR}/caldx_pch.cpp)
  file(CONFIGURE OUTPUT ${dummy} CONTENT "// The precompiled headers' own source: empty.\n")
  set(kinds std qt)
  if(TARGET GTest::gtest)
    list(APPEND kinds gtest gtest_qt)
  endif()
  foreach(kind IN LISTS kinds)
    set(t caldx_pch_${kind})
    add_library(${t} OBJECT EXCLUDE_FROM_ALL ${dummy})
    set_target_properties(${t} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF POSITION_INDEPENDENT_CODE ON)
    set(headers ${caldx_pch_std})
    if(kind MATCHES "qt")
      # Qt::Core brings the definitions every Qt target has; the other
      # modules' folders are added without their definitions.
      target_link_libraries(${t} PRIVATE Qt6::Core)
      foreach(m Gui Widgets)
        get_target_property(dirs Qt6::${m} INTERFACE_INCLUDE_DIRECTORIES)
        target_include_directories(${t} SYSTEM PRIVATE ${dirs})
      endforeach()
      list(APPEND headers ${caldx_pch_qt})
    endif()
    if(kind MATCHES "gtest")
      target_link_libraries(${t} PRIVATE GTest::gtest)
      list(APPEND headers ${caldx_pch_gtest})
      # compiled as the tests that reuse it are
      target_compile_options(${t} PRIVATE ${CALDX_TEST_COMPILE_OPTIONS})
    endif()
    target_precompile_headers(${t} PRIVATE ${headers})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      # Without a time stamp in the header, ccache can cache the sources that use it.
      target_compile_options(${t} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
  endforeach()
endfunction()

# Appends to out_var every target that ${target} links, directly or through
# the interface of what it links (generator expressions are not followed).
function(_caldx_link_closure target out_var)
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND links ${iface})
    endif()
    foreach(l IN LISTS links)
      if(NOT l MATCHES "^\\$<" AND TARGET ${l})
        get_target_property(aliased ${l} ALIASED_TARGET)
        if(aliased)
          set(l ${aliased})
        endif()
        list(APPEND todo ${l})
      endif()
    endforeach()
  endwhile()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

function(_caldx_folder_targets dir out_var)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(s IN LISTS subdirs)
    _caldx_folder_targets(${s} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

function(caldx_pch_apply)
  _caldx_folder_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    if(t MATCHES "^caldx_pch_")
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(no_pch ${t} CALDX_NO_PCH)
    get_target_property(srcs ${t} SOURCES)
    set(has_cxx FALSE)
    foreach(s IN LISTS srcs)
      if(s MATCHES "\\.(cpp|cxx|cc)$")
        set(has_cxx TRUE)
        break()
      endif()
    endforeach()
    if(NOT has_cxx)
      continue()
    endif()
    _caldx_link_closure(${t} closure)
    set(kind std)
    if(GTest::gtest IN_LIST closure OR GTest::gtest_main IN_LIST closure)
      set(kind gtest)
    endif()
    if(Qt6::Core IN_LIST closure)
      if(kind STREQUAL "gtest")
        set(kind gtest_qt)
      else()
        set(kind qt)
      endif()
    endif()
    if(kind MATCHES "gtest")
      target_compile_options(${t} PRIVATE ${CALDX_TEST_COMPILE_OPTIONS})
    endif()
    if(NOT CALDX_PCH OR no_pch)
      continue()
    endif()
    get_target_property(own ${t} CALDX_PCH_HEADERS)
    if(own)
      # Its own precompiled header: the standard library's headers and the
      # headers of ours that its many separately compiled sources all parse.
      target_precompile_headers(${t} PRIVATE ${caldx_pch_std} ${own})
      if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        target_compile_options(${t} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
      endif()
    else()
      target_precompile_headers(${t} REUSE_FROM caldx_pch_${kind})
    endif()
    if(type STREQUAL "EXECUTABLE")
      # The headers are compiled for shared-library code (-fPIC); a program
      # built of such code links as a position-independent program as well.
      target_compile_options(${t} PRIVATE -fPIC)
    endif()
  endforeach()
endfunction()
