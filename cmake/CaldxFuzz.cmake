# caldx_fuzz_target(<name> SOURCES <files>... LIBS <targets>... [SEEDS <files or folders>...] [DEPENDS <targets>...])
#
# One reader of outside bytes under libFuzzer. Its sources define
# LLVMFuzzerTestOneInput (and may define LLVMFuzzerInitialize).
#
# The seed corpus is tests/fuzz/seeds/<name>/ when it exists, the SEEDS given
# (files or folders, in the source or the build tree) and the inputs kept in
# tests/fixtures/fuzz/<name>/ after a crash was fixed.
#
# Fuzz configuration (CALDX_FUZZ): the program fuzz_<name>, listed with its
# seeds in ${CMAKE_BINARY_DIR}/fuzz/targets.txt for scripts/fuzz.
# Test build: the CTest fuzz_replay_<name>, which runs every seed and kept
# input once through the same entry point under the test build's sanitizers.
function(caldx_fuzz_target name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;SEEDS;DEPENDS" ${ARGN})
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

  if(CALDX_FUZZ)
    set(exe fuzz_${name})
    add_executable(${exe} ${A_SOURCES})
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  else()
    set(exe fuzz_replay_${name})
    add_executable(${exe} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
  endif()
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/fuzz)
  target_link_libraries(${exe} PRIVATE ${A_LIBS})
  if(A_DEPENDS)
    add_dependencies(${exe} ${A_DEPENDS})
  endif()

  if(CALDX_FUZZ)
    string(REPLACE ";" "," seed_text "${seeds}")
    set_property(GLOBAL APPEND PROPERTY CALDX_FUZZ_MANIFEST "${name}\t${CMAKE_BINARY_DIR}/bin/${exe}\t${seed_text}")
  else()
    add_test(NAME ${exe} COMMAND ${exe} ${seeds})
    set_tests_properties(${exe} PROPERTIES TIMEOUT 300 ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;CALDX_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  endif()
endfunction()

# Writes the list of fuzz targets once every directory has added its own.
function(caldx_fuzz_write_manifest)
  get_property(lines GLOBAL PROPERTY CALDX_FUZZ_MANIFEST)
  string(REPLACE ";" "\n" text "${lines}")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/targets.txt CONTENT "${text}\n")
endfunction()
