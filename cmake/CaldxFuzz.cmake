# caldx_fuzz_target(<name> SOURCES <files>... LIBS <targets>... [SEEDS <files or folders>...] [DEPENDS <targets>...]
#                   [MAX_LEN <bytes>])
#
# One reader of outside bytes under libFuzzer. Its sources define
# LLVMFuzzerTestOneInput (and may define LLVMFuzzerInitialize). MAX_LEN: the
# longest input scripts/fuzz lets it try (libFuzzer's own default otherwise).
#
# The seed corpus is tests/fuzz/seeds/<name>/ when it exists, the SEEDS given
# (files or folders, in the source or the build tree) and the inputs kept in
# tests/fixtures/fuzz/<name>/ after a crash was fixed.
#
# Fuzz configuration (CALDX_FUZZ): the program fuzz_<name>, listed with its
# seeds in ${CMAKE_BINARY_DIR}/fuzz/targets.txt for scripts/fuzz; the target
# caldx_fuzz_targets builds every one of them and nothing else.
# Test build (CALDX_TESTS, alone or with CALDX_FUZZ): the CTest
# fuzz_replay_<name>, which runs every seed and kept input once through the
# same entry point under the test build's sanitizers. Without CALDX_FUZZ it
# runs the program fuzz_replay_<name> (the entry point with a plain main);
# with it, fuzz_<name> itself, which runs each file named on its command line
# once (tests/fuzz/Replay.cmake names them), and no second program is linked.
function(caldx_fuzz_target name)
  cmake_parse_arguments(A "" "MAX_LEN" "SOURCES;LIBS;SEEDS;DEPENDS" ${ARGN})
  if(CALDX_TSAN)
    return()  # the ThreadSanitizer build has only its marked tests
  endif()
  set(seeds)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/fuzz/seeds/${name})
    list(APPEND seeds ${CMAKE_SOURCE_DIR}/tests/fuzz/seeds/${name})
  endif()
  list(APPEND seeds ${A_SEEDS})
  set(kept ${CMAKE_SOURCE_DIR}/tests/fixtures/fuzz/${name})
  if(EXISTS ${kept})
    list(APPEND seeds ${kept})
  endif()

  # The entry point's sources are compiled once for both programs; they
  # declare no Qt objects.
  set(objs fuzz_src_${name})
  add_library(${objs} OBJECT EXCLUDE_FROM_ALL ${A_SOURCES})
  set_target_properties(${objs} PROPERTIES AUTOMOC OFF)
  target_include_directories(${objs} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/fuzz)
  target_link_libraries(${objs} PUBLIC ${A_LIBS})
  set(exes)
  if(CALDX_FUZZ)
    set(exe fuzz_${name})
    add_executable(${exe} $<TARGET_OBJECTS:${objs}>)
    target_link_libraries(${exe} PRIVATE ${A_LIBS})
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    if(NOT TARGET caldx_fuzz_targets)
      add_custom_target(caldx_fuzz_targets)
    endif()
    add_dependencies(caldx_fuzz_targets ${exe})
    list(APPEND exes ${exe})
    string(REPLACE ";" "," seed_text "${seeds}")
    set(max_len "${A_MAX_LEN}")
    if(NOT max_len)
      set(max_len 0)
    endif()
    set_property(GLOBAL APPEND PROPERTY CALDX_FUZZ_MANIFEST
      "${name}\t${CMAKE_BINARY_DIR}/bin/${exe}\t${max_len}\t${seed_text}")
  endif()
  set(test_env
    "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;CALDX_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  if(CALDX_TESTS AND CALDX_FUZZ)
    # (The paths go as one argument, separated by "|".)
    string(REPLACE ";" "|" inputs "${seeds}")
    add_test(NAME fuzz_replay_${name}
      COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:fuzz_${name}> "-DINPUTS=${inputs}"
              -P ${CMAKE_SOURCE_DIR}/tests/fuzz/Replay.cmake)
    set_tests_properties(fuzz_replay_${name} PROPERTIES TIMEOUT ${CALDX_TEST_TIMEOUT} ENVIRONMENT "${test_env}")
  elseif(CALDX_TESTS)
    # The replay's main is compiled once for every replay program.
    if(NOT TARGET fuzz_replay_main)
      add_library(fuzz_replay_main OBJECT EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
      set_target_properties(fuzz_replay_main PROPERTIES AUTOMOC OFF)
    endif()
    set(exe fuzz_replay_${name})
    add_executable(${exe} $<TARGET_OBJECTS:${objs}> $<TARGET_OBJECTS:fuzz_replay_main>)
    target_link_libraries(${exe} PRIVATE ${A_LIBS})
    list(APPEND exes ${exe})
    add_test(NAME ${exe} COMMAND ${exe} ${seeds})
    set_tests_properties(${exe} PROPERTIES TIMEOUT ${CALDX_TEST_TIMEOUT} ENVIRONMENT "${test_env}")
  endif()
  foreach(exe IN LISTS exes)
    # Their own sources declare no Qt objects.
    set_target_properties(${exe} PROPERTIES AUTOMOC OFF)
    if(A_DEPENDS)
      add_dependencies(${exe} ${A_DEPENDS})
    endif()
  endforeach()
endfunction()

# Writes the list of fuzz targets once every directory has added its own.
function(caldx_fuzz_write_manifest)
  get_property(lines GLOBAL PROPERTY CALDX_FUZZ_MANIFEST)
  string(REPLACE ";" "\n" text "${lines}")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/targets.txt CONTENT "${text}\n")
endfunction()
