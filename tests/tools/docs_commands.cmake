# Runs, dry, the commands docs/testing.md gives for finding and running
# tests, against this build: each `ctest --preset P ...` of its code blocks
# as `ctest --test-dir BUILD -N ...`, each `build/P/tests/BINARY ...` as this
# build's binary with --gtest_list_tests. Fails, naming the command, unless
# each selects at least one test, so that a regex or filter that matches
# nothing as the page writes it (an end anchored with $, say) fails here.
#   cmake -DDOC=docs/testing.md -DBUILD=build/test -DCTEST=ctest -P docs_commands.cmake
file(STRINGS ${DOC} lines)
set(in_code FALSE)
set(faults "")
set(tried 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^```")
    if(in_code)
      set(in_code FALSE)
    else()
      set(in_code TRUE)
    endif()
    continue()
  endif()
  if(NOT in_code OR NOT line MATCHES "^(ctest --preset [a-z-]+|build/[a-z-]+/tests/[a-z_]+)( |$)")
    continue()
  endif()
  # The command without its comment; the comments here hold no quoted #.
  string(REGEX REPLACE " +#.*$" "" command "${line}")
  separate_arguments(words UNIX_COMMAND "${command}")
  if(command MATCHES "^ctest ")
    # ctest --preset P: this build's tests instead, listed, not run.
    list(REMOVE_AT words 0 1 2)
    execute_process(COMMAND ${CTEST} --test-dir ${BUILD} -N ${words}
                    OUTPUT_VARIABLE listed RESULT_VARIABLE status TIMEOUT 60)
    string(REGEX MATCH "Total Tests: ([0-9]+)" total "${listed}")
    set(count "${CMAKE_MATCH_1}")
  else()
    list(POP_FRONT words binary)
    string(REGEX REPLACE "^build/[a-z-]+/" "${BUILD}/" binary "${binary}")
    list(FILTER words EXCLUDE REGEX "^--gtest_list_tests$")
    execute_process(COMMAND ${binary} ${words} --gtest_list_tests
                    OUTPUT_VARIABLE listed RESULT_VARIABLE status TIMEOUT 60)
    # Each case listed is indented under its fixture.
    string(REGEX MATCHALL "\n  [A-Za-z0-9_/]+" cases "\n${listed}")
    list(LENGTH cases count)
  endif()
  math(EXPR tried "${tried} + 1")
  if(NOT status EQUAL 0 OR NOT count GREATER 0)
    string(APPEND faults "  ${command}: selects no test (status ${status}, ${count} listed)\n")
  endif()
endforeach()
if(tried EQUAL 0)
  message(FATAL_ERROR "${DOC} gives no command to find or run a test: none tried")
endif()
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "The commands of ${DOC} that select no test in ${BUILD}:\n${faults}")
endif()
message(STATUS "Each of the ${tried} commands of ${DOC} selects a test in ${BUILD}")
