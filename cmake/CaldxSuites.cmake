# Read by CTest (not at configure time): registers one test per GoogleTest
# suite of a test program, each running that suite's cases in one process
# (--gtest_filter=<Suite>.*). The suites are listed from the program itself
# whenever it is newer than the list written last time, so a case or suite
# added to a program joins without a configure step.
#
# Variables set by the caller (the include file caldx_test writes):
#   caldx_exe      the test program
#   caldx_name     its target name (the prefix of every test name)
#   caldx_list     the file the registrations are written to
#   caldx_include  the include file itself (a change of it rewrites the list)
#   caldx_launcher the command that starts it with its environment (a list)
#   caldx_workdir  the working folder of its tests
#   caldx_props    the properties of each test (a list of name/value pairs)
#   caldx_per_case one test per case instead (<name>:<Suite>.<Case>)
#   caldx_split    the suites that run one test per case all the same
#
# A parameterised suite whose cases all end in a parameter name
# (Links/RebootSim.Case/Tcp, .../Rtu) is one test per parameter
# (<name>:Links/RebootSim/Tcp), so that its long runs over each link run side
# by side.

function(_caldx_quote out_var)
  set(text)
  foreach(a IN LISTS ARGN)
    string(APPEND text " [==[${a}]==]")
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(caldx_suites_write)
  execute_process(
    COMMAND ${caldx_launcher} ${caldx_exe} --gtest_list_tests
    WORKING_DIRECTORY ${caldx_workdir}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
  _caldx_quote(props ${caldx_props})
  if(NOT rc EQUAL 0)
    # The program cannot even list its cases: one test that fails and says so.
    string(REPLACE "\n" " " err "${err}")
    _caldx_quote(cmd ${caldx_launcher} ${caldx_exe} --gtest_list_tests)
    file(WRITE ${caldx_list}
      "add_test([==[${caldx_name}:LIST_FAILED]==]${cmd})\n"
      "set_tests_properties([==[${caldx_name}:LIST_FAILED]==] PROPERTIES${props})\n")
    return()
  endif()
  string(REPLACE ";" "\\;" out "${out}")
  string(REPLACE "\n" ";" lines "${out}")
  set(suites)
  set(suite)
  set(split_suites)
  set(whole_suites)
  set(case_tests)
  foreach(line IN LISTS lines)
    # A suite line ends its name with "." (parameterised and typed suites
    # follow it with a comment); its case lines follow, indented. Disabled
    # suites and cases are left out.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite ${CMAKE_MATCH_1})
      if(suite MATCHES "(^|/)DISABLED_")
        set(suite)
      endif()
    elseif(suite AND line MATCHES "^  ([^ ]+)")
      set(case ${CMAKE_MATCH_1})
      if(NOT case MATCHES "^DISABLED_")
        list(FIND caldx_split "${suite}" split)
        if(caldx_per_case OR NOT split EQUAL -1)
          list(APPEND suites "${suite}.${case}")
          list(APPEND case_tests "${suite}.${case}")
        else()
          list(APPEND suites "${suite}")
          # A parameterised suite whose every case names its parameter
          # ("Case/Tcp", "Case/Rtu") runs as one test per parameter.
          if(case MATCHES "/([^/]+)$")
            list(APPEND split_suites "${suite}|${CMAKE_MATCH_1}")
          else()
            list(APPEND whole_suites "${suite}")
          endif()
        endif()
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  list(REMOVE_DUPLICATES split_suites)
  # (test name, filter) pairs.
  set(tests)
  foreach(suite IN LISTS suites)
    set(params)
    # (list(FIND), not IN_LIST: CTest reads this file under old policies.)
    list(FIND whole_suites "${suite}" whole)
    list(FIND case_tests "${suite}" one_case)
    if(NOT one_case EQUAL -1)
      list(APPEND tests "${suite}|${suite}")
      continue()
    endif()
    if(NOT caldx_per_case AND whole EQUAL -1)
      foreach(entry IN LISTS split_suites)
        if(entry MATCHES "^(.*)\\|([^|]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
          list(APPEND params "${CMAKE_MATCH_2}")
        endif()
      endforeach()
    endif()
    list(LENGTH params nparams)
    if(nparams GREATER 1)
      foreach(param IN LISTS params)
        list(APPEND tests "${suite}/${param}|${suite}.*/${param}")
      endforeach()
    else()
      list(APPEND tests "${suite}|${suite}.*")
    endif()
  endforeach()
  set(text)
  foreach(entry IN LISTS tests)
    string(REGEX MATCH "^([^|]+)\\|(.*)$" ignored "${entry}")
    set(test "${caldx_name}:${CMAKE_MATCH_1}")
    set(filter "${CMAKE_MATCH_2}")
    # Suites against the simulated device spend their time waiting for it:
    # they start first, so that a run on few cores does not end waiting for
    # the last of them.
    set(cost)
    if(test MATCHES "(Sim|Stress)(/|$)")
      set(cost " COST 100")
    endif()
    _caldx_quote(cmd ${caldx_launcher} ${caldx_exe} "--gtest_filter=${filter}")
    string(APPEND text
      "add_test([==[${test}]==]${cmd})\n"
      "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${caldx_workdir}]==]"
      " FAIL_REGULAR_EXPRESSION [==[\\[==========\\] 0 tests from]==]${cost}${props})\n")
  endforeach()
  if(NOT suites)
    string(APPEND text "# ${caldx_name} has no suite\n")
  endif()
  file(WRITE ${caldx_list} "${text}")
endfunction()

if(EXISTS "${caldx_exe}")
  if(NOT EXISTS "${caldx_list}" OR "${caldx_exe}" IS_NEWER_THAN "${caldx_list}"
     OR "${caldx_include}" IS_NEWER_THAN "${caldx_list}"
     OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${caldx_list}")
    caldx_suites_write()
  endif()
  include("${caldx_list}")
else()
  # Not built: listed so that running it shows what is missing.
  add_test("${caldx_name}:NOT_BUILT" "${caldx_exe}")
endif()
