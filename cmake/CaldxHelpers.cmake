# caldx_library(<name> [LINKS <targets>...] [PRIVATE_LINKS <targets>...])
# A deliverable: a library built from every .cpp in its folder (shared, or
# static with CALDX_STATIC_LIBS: CALDX_LIBRARY_TYPE).
function(caldx_library name)
  cmake_parse_arguments(A "" "" "LINKS;PRIVATE_LINKS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} ${CALDX_LIBRARY_TYPE} ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LINKS} PRIVATE ${A_PRIVATE_LINKS})
  caldx_moc_when_declared(${name} ${srcs})
endfunction()

# caldx_moc_when_declared(<target> <files>...)
# A target runs moc only when one of its files declares a Qt meta-object;
# otherwise its moc scan and its empty moc source are left out of the build.
# A file that starts to declare one switches moc on at the next configure
# (touch its folder's CMakeLists.txt).
function(caldx_moc_when_declared target)
  foreach(f IN LISTS ARGN)
    get_filename_component(f ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(EXISTS ${f})
      file(STRINGS ${f} meta REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
      if(meta)
        return()
      endif()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# caldx_data(<target> <files>...)
# Data files the program reads from its own folder: copied beside the program
# in the build (target <target>_data, made before <target>) and installed
# beside it (the global property CALDX_DATA_FILES, see caldx/CMakeLists.txt).
function(caldx_data target)
  set(outs)
  foreach(f IN LISTS ARGN)
    get_filename_component(name ${f} NAME)
    set(out ${CMAKE_BINARY_DIR}/bin/${name})
    add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${out} DEPENDS ${f})
    list(APPEND outs ${out})
    set_property(GLOBAL APPEND PROPERTY CALDX_DATA_FILES ${f})
  endforeach()
  add_custom_target(${target}_data DEPENDS ${outs})
  add_dependencies(${target} ${target}_data)
endfunction()

# caldx_test_moc(<target> <sources>...)
# A test program runs moc only when one of its own sources (or the header of
# the same name beside it) declares a Qt meta-object; the libraries it links
# bring their own.
function(caldx_test_moc target)
  set(files)
  foreach(src IN LISTS ARGN)
    get_filename_component(src ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(dir ${src} DIRECTORY)
    get_filename_component(stem ${src} NAME_WE)
    list(APPEND files ${src} ${dir}/${stem}.h)
  endforeach()
  caldx_moc_when_declared(${target} ${files})
endfunction()

# caldx_test(<name> [TSAN] [PER_CASE] SOURCES <files>... LIBS <targets>... [ENV <k=v>...]
#            [SPLIT <Suite>...] [SPLIT_BY_PARAM <Suite>...] [COST <seconds>])
# A GoogleTest program. Its suites run in batches, each batch one CTest test
# "<name>:<Suite>+<Suite>..." running their cases in one process; a suite
# against the simulated device (named ...Sim or ...Stress) is a test of its
# own (cmake/CaldxSuites.cmake). A failing case is named in the output
# ("[  FAILED  ] Suite.Case"). One suite or case alone:
# <program> --gtest_filter=Suite.* or --gtest_filter=Suite.Case.
# PER_CASE: each case is a CTest test "<name>:<Suite>.<Case>" in a process of
# its own, for a program whose cases do not yet pass in one process (they
# leave state behind in the process: cached folders, single instances).
# SPLIT: the suites named run the same way, one test per case, where a suite's
# cases together take long enough to near the time-out on a slow machine.
# SPLIT_BY_PARAM: the parameterised suites named run one test per parameter
# ("<name>:<Suite>/<param>", each of its cases for that parameter in one
# process), where a suite's cases are many and short: a process a case would
# cost more in start-ups than the cases take.
# TSAN marks a non-GUI test of a deliverable that runs threads: it also runs
# in the ThreadSanitizer build (label "tsan"), which builds nothing else.
# COST: about how long each of its tests runs on a loaded machine, most of it
# waiting for a simulated device. A build folder whose tests never ran yet
# has no times of its own, and CTest starts the tests with the highest cost
# first; a program's tests otherwise start in the order they are defined, and
# long waits left to the end of a run stretch it while the cores stand idle.
function(caldx_test name)
  cmake_parse_arguments(A "TSAN;PER_CASE" "COST" "SOURCES;LIBS;ENV;SPLIT;SPLIT_BY_PARAM" ${ARGN})
  if(CALDX_TSAN AND NOT A_TSAN)
    # Defined (so that the folder's own lines about it still hold) but
    # neither built nor run.
    add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
    caldx_test_moc(${name} ${A_SOURCES})
    return()
  endif()
  set(props TIMEOUT ${CALDX_TEST_TIMEOUT})
  if(A_TSAN)
    list(APPEND props LABELS tsan)
  endif()
  if(A_COST)
    list(APPEND props COST ${A_COST})
  endif()
  add_executable(${name} ${A_SOURCES})
  caldx_test_moc(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(env QT_QPA_PLATFORM=offscreen
      LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0
      TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1
      CALDX_SOURCE_DIR=${CMAKE_SOURCE_DIR} CALDX_BIN_DIR=${CMAKE_BINARY_DIR}/bin ${A_ENV})
  # CTest reads the include file at each run; it lists the program's suites
  # again whenever the program was rebuilt (cmake/CaldxSuites.cmake).
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  set(text)
  foreach(v IN ITEMS
      "caldx_exe;$<TARGET_FILE:${name}>"
      "caldx_name;${name}"
      "caldx_list;${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake"
      "caldx_include;${include}"
      "caldx_workdir;${CMAKE_CURRENT_BINARY_DIR}")
    list(POP_FRONT v var)
    string(APPEND text "set(${var} [==[${v}]==])\n")
  endforeach()
  if(A_PER_CASE)
    string(APPEND text "set(caldx_per_case ON)\n")
  else()
    string(APPEND text "set(caldx_per_case OFF)\n")
  endif()
  string(APPEND text "set(caldx_split [==[${A_SPLIT}]==])\n")
  string(APPEND text "set(caldx_by_param [==[${A_SPLIT_BY_PARAM}]==])\n")
  string(APPEND text "set(caldx_launcher)\n")
  foreach(a IN ITEMS ${CMAKE_COMMAND} -E env ${env})
    string(APPEND text "list(APPEND caldx_launcher [==[${a}]==])\n")
  endforeach()
  string(APPEND text "set(caldx_props)\n")
  foreach(a IN LISTS props)
    string(APPEND text "list(APPEND caldx_props [==[${a}]==])\n")
  endforeach()
  string(APPEND text "include([==[${CMAKE_SOURCE_DIR}/cmake/CaldxSuites.cmake]==])\n")
  file(GENERATE OUTPUT ${include} CONTENT "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# caldx_our_libraries(<out> <type> <target>...)
# Every library of ours of the given TYPE (STATIC_LIBRARY, SHARED_LIBRARY) that
# the targets link, directly or through another library.
function(caldx_our_libraries out type)
  set(seen)
  set(todo ${ARGN})  # the targets themselves are of another type
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(links ${t} LINK_LIBRARIES)
    if(links)
      list(APPEND todo ${links})
    endif()
  endwhile()
  set(libs)
  foreach(t IN LISTS seen)
    get_target_property(t_type ${t} TYPE)
    if(t_type STREQUAL type)
      list(APPEND libs ${t})
    endif()
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# caldx_link_whole(<target>)
# With our libraries static, a program takes every archive of ours it links,
# directly or through another, in whole: the linker would otherwise leave out
# the objects nothing refers to, and with them the classes that register
# themselves when the program loads. Call it once the libraries are defined.
function(caldx_link_whole target)
  if(NOT CALDX_LIBRARY_TYPE STREQUAL "STATIC")
    return()
  endif()
  caldx_our_libraries(libs STATIC_LIBRARY ${target})
  set(archives)
  foreach(t IN LISTS libs)
    string(APPEND archives " $<TARGET_FILE:${t}>")
  endforeach()
  if(archives)
    # The archives again on the link line after these find nothing left to add.
    target_link_options(${target} PRIVATE "SHELL:-Wl,--whole-archive${archives} -Wl,--no-whole-archive")
  endif()
endfunction()
