# vxqb_add_test_suites(<target> [TEST_FILTER <gtest filter>] [PROPERTIES <name> <value>...])
#
# One ctest test per Google Test suite of a test program: the program runs
# once with --gtest_filter=<Suite>.* (or the suite's own cases, where a filter
# keeps only some of them). A process per test case would start the program,
# its sanitizers and Qt some 3,000 times, which took most of a test run on
# two cores; a suite's cases share a process as they do when the program is
# run by hand.
#
# The suites are listed when ctest runs (the program must be built first),
# and listed again whenever the program is newer than the list. The tests are
# named <target>:<Suite>, so `ctest -R <Suite>` still picks them.
function(vxqb_add_test_suites target)
  cmake_parse_arguments(S "" "TEST_FILTER" "PROPERTIES" ${ARGN})
  get_property(count DIRECTORY PROPERTY vxqb_test_suites_count)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR count "${count} + 1")
  set_property(DIRECTORY PROPERTY vxqb_test_suites_count ${count})

  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_${count}")
  set(props "")
  if(S_PROPERTIES)
    set(props "set_tests_properties(\${vxqb_suite_tests} PROPERTIES")
    list(LENGTH S_PROPERTIES n)
    math(EXPR last "${n} - 1")
    foreach(i RANGE 0 ${last} 2)
      math(EXPR j "${i} + 1")
      list(GET S_PROPERTIES ${i} key)
      list(GET S_PROPERTIES ${j} value)
      string(APPEND props " ${key} [==[${value}]==]")
    endforeach()
    string(APPEND props ")")
  endif()

  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"set(vxqb_suite_program [==[$<TARGET_FILE:${target}>]==])
set(vxqb_suite_list [==[${base}_tests.cmake]==])
if(EXISTS \"\${vxqb_suite_program}\")
  if(NOT EXISTS \"\${vxqb_suite_list}\" OR \"\${vxqb_suite_program}\" IS_NEWER_THAN \"\${vxqb_suite_list}\")
    execute_process(COMMAND [==[${CMAKE_COMMAND}]==]
                            [==[-DPROGRAM=$<TARGET_FILE:${target}>]==]
                            [==[-DPREFIX=${target}:]==]
                            [==[-DFILTER=${S_TEST_FILTER}]==]
                            [==[-DOUT=${base}_tests.cmake]==]
                            -P [==[${CMAKE_SOURCE_DIR}/cmake/VxqbTestSuitesList.cmake]==]
                    RESULT_VARIABLE vxqb_suite_result)
    if(NOT vxqb_suite_result EQUAL 0)
      file(REMOVE \"\${vxqb_suite_list}\")
    endif()
  endif()
endif()
if(EXISTS \"\${vxqb_suite_list}\")
  include(\"\${vxqb_suite_list}\")
  if(vxqb_suite_tests)
    ${props}
  endif()
else()
  add_test([==[${target}_NOT_LISTED]==] [==[${target}_NOT_LISTED]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
