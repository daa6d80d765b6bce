# Read by CTest (not at configure time): registers the tests of a test
# program. Its suites run in batches, each batch one test running its suites'
# cases in one process (--gtest_filter=<Suite>.*:<Suite>.*...), named
# <name>:<Suite>+<Suite>...; a batch ends before it would pass
# caldx_batch_cases cases. Starting a sanitized test program costs about half
# a second of CPU (loading and relocating its libraries, the leak check at its
# end), which a test per suite paid some 700 times in a run. A suite against
# the simulated device (its name ends in Sim or Stress) is a test of its own,
# started first (COST), since it spends its time waiting on the device.
# The suites are listed from the program itself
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
#   caldx_by_param the parameterised suites that run one test per parameter
#
# A parameterised suite whose cases all end in a parameter name
# (Links/RebootSim.Case/Tcp, .../Rtu) is one test per parameter
# (<name>:Links/RebootSim/Tcp) when it runs against the simulated device or
# over the links (Tcp, Rtu, Serial), so that its long waits over each link
# run side by side; those tests start first too.

# The most cases a batch of suites holds (a suite with more is a batch alone).
set(caldx_batch_cases 40)

function(_caldx_quote out_var)
  set(text)
  foreach(a IN LISTS ARGN)
    string(APPEND text " [==[${a}]==]")
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Appends to the list <out_var> the test of one batch of whole suites with
# <cases> cases in all: "<Suite>+<Suite>|<Suite>.*:<Suite>.*|<cases>".
function(_caldx_batch_test out_var cases)
  # Named by its suites; a long list by as many as fit and the count of the
  # rest ("<Suite>+<Suite>+3 more").
  set(name)
  set(rest 0)
  foreach(suite IN LISTS ARGN)
    string(LENGTH "${name}+${suite}" length)
    if(name AND (rest OR length GREATER 60))
      math(EXPR rest "${rest} + 1")
    elseif(name)
      string(APPEND name "+${suite}")
    else()
      set(name "${suite}")
    endif()
  endforeach()
  if(rest)
    string(APPEND name "+${rest} more")
  endif()
  set(filter)
  foreach(suite IN LISTS ARGN)
    list(APPEND filter "${suite}.*")
  endforeach()
  string(REPLACE ";" ":" filter "${filter}")
  set(${out_var} ${${out_var}} "${name}|${filter}|${cases}" PARENT_SCOPE)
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
  # (suite, number of its cases) pairs, "<suite>|<n>", in the listed order.
  set(suite_sizes)
  set(size 0)
  foreach(line IN LISTS lines)
    # A suite line ends its name with "." (parameterised and typed suites
    # follow it with a comment); its case lines follow, indented. Disabled
    # suites and cases are left out.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      if(suite)
        list(APPEND suite_sizes "${suite}|${size}")
      endif()
      set(size 0)
      set(suite ${CMAKE_MATCH_1})
      if(suite MATCHES "(^|/)DISABLED_")
        set(suite)
      endif()
    elseif(suite AND line MATCHES "^  ([^ ]+)")
      set(case ${CMAKE_MATCH_1})
      if(NOT case MATCHES "^DISABLED_")
        math(EXPR size "${size} + 1")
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
  if(suite)
    list(APPEND suite_sizes "${suite}|${size}")
  endif()
  list(REMOVE_DUPLICATES suites)
  list(REMOVE_DUPLICATES split_suites)
  # (test name, filter) pairs.
  set(tests)
  # The batch being gathered: its suites and their cases.
  set(batch)
  set(batch_cases 0)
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
    set(device_suite FALSE)
    if(suite MATCHES "(Sim|Stress)$")
      set(device_suite TRUE)
    endif()
    # Split by parameter: a suite against the simulated device, a suite run
    # over the links (its parameters are Tcp, Rtu, Serial), whose runs wait
    # on the device or a peer, and a suite the program names for it.
    list(FIND caldx_by_param "${suite}" by_param)
    if(NOT device_suite AND by_param EQUAL -1)
      foreach(param IN LISTS params)
        if(NOT param MATCHES "^(Tcp|Rtu|Serial)$")
          set(nparams 0)
        endif()
      endforeach()
    endif()
    if(nparams GREATER 1)
      foreach(param IN LISTS params)
        list(APPEND tests "${suite}/${param}|${suite}.*/${param}")
      endforeach()
    elseif(device_suite)
      list(APPEND tests "${suite}|${suite}.*")
    else()
      set(cases 0)
      foreach(entry IN LISTS suite_sizes)
        if(entry MATCHES "^(.*)\\|([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
          set(cases ${CMAKE_MATCH_2})
        endif()
      endforeach()
      math(EXPR after "${batch_cases} + ${cases}")
      if(batch AND after GREATER caldx_batch_cases)
        _caldx_batch_test(tests ${batch_cases} ${batch})
        set(batch)
        set(batch_cases 0)
      endif()
      list(APPEND batch "${suite}")
      math(EXPR batch_cases "${batch_cases} + ${cases}")
    endif()
  endforeach()
  if(batch)
    _caldx_batch_test(tests ${batch_cases} ${batch})
  endif()
  set(text)
  foreach(entry IN LISTS tests)
    string(REGEX MATCH "^([^|]+)\\|([^|]*)(\\|([0-9]+))?$" ignored "${entry}")
    set(test "${caldx_name}:${CMAKE_MATCH_1}")
    set(filter "${CMAKE_MATCH_2}")
    # Suites against the simulated device spend their time waiting for it:
    # they start first, so that a run on few cores does not end waiting for
    # the last of them. The batches follow, those with the most cases first.
    set(cost)
    if(test MATCHES "(Sim|Stress)(/|$)|/(Tcp|Rtu|Serial)$")
      set(cost " COST 100")
    elseif(CMAKE_MATCH_4)
      set(cost " COST ${CMAKE_MATCH_4}")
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
