# Run by ctest (cmake -P) through vxqb_add_test_suites: lists the suites of
# PROGRAM, keeps the cases FILTER selects, and writes to OUT one add_test per
# suite, with the names of the tests in vxqb_suite_tests.
#   PROGRAM  the test program
#   PREFIX   the start of every test's name
#   FILTER   a --gtest_filter value, or empty for every case
#   OUT      the file written

# Google Test's listing: a suite line ("Suite." or "Prefix/Suite."), then its
# cases indented by two blanks; either may end in a comment ("  # GetParam() = 3").
function(vxqb_read_listing text out_suites)
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(suites)
  set(suite "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "  #.*$" "" line "${line}")
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(cases_${suite} "" PARENT_SCOPE)
      set(cases_${suite} "")
    elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)$")
      list(APPEND cases_${suite} "${CMAKE_MATCH_1}")
      set(cases_${suite} "${cases_${suite}}" PARENT_SCOPE)
    endif()
  endforeach()
  set(${out_suites} "${suites}" PARENT_SCOPE)
endfunction()

function(vxqb_list_program filter out_text)
  set(args --gtest_list_tests)
  if(filter)
    list(APPEND args "--gtest_filter=${filter}")
  endif()
  execute_process(COMMAND "${PROGRAM}" ${args}
                  OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE result
                  TIMEOUT 120)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} could not list its tests (${result}):\n${err}")
  endif()
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

vxqb_list_program("" all_text)
vxqb_read_listing("${all_text}" all_suites)
foreach(suite IN LISTS all_suites)
  list(LENGTH cases_${suite} all_count_${suite})
endforeach()
if(FILTER)
  vxqb_list_program("${FILTER}" kept_text)
  vxqb_read_listing("${kept_text}" kept_suites)
else()
  set(kept_suites ${all_suites})
endif()

set(content "set(vxqb_suite_tests)\n")
foreach(suite IN LISTS kept_suites)
  list(LENGTH cases_${suite} count)
  if(count EQUAL 0)
    continue()
  endif()
  if(count EQUAL all_count_${suite})
    set(selection "${suite}.*")
  else()
    list(TRANSFORM cases_${suite} PREPEND "${suite}." OUTPUT_VARIABLE named)
    list(JOIN named ":" selection)
  endif()
  set(name "${PREFIX}${suite}")
  string(APPEND content
    "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${selection}]==])\n"
    "list(APPEND vxqb_suite_tests [==[${name}]==])\n")
endforeach()
file(WRITE "${OUT}" "${content}")
