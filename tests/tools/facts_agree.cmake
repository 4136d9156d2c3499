# Fails unless what product_facts prints of the program agrees with
# tests/expected.env, fact by fact, naming each that differs and each the
# program states that expected.env does not. Both are read the one way CMake
# reads expected.env (expected.cmake):
#   cmake -DPRODUCT_FACTS=<tool> -DEXPECTED=tests/expected.env -P facts_agree.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../expected.cmake)

# Reads a file of facts into <prefix>_names, <prefix>_<name> and
# <prefix>_<name>_type in the caller's scope.
function(read_facts_as prefix file)
  read_expected_facts(${file})
  set(${prefix}_names ${expected_names} PARENT_SCOPE)
  foreach(name IN LISTS expected_names)
    set(${prefix}_${name} "${expected_${name}}" PARENT_SCOPE)
    set(${prefix}_${name}_type ${expected_${name}_type} PARENT_SCOPE)
  endforeach()
endfunction()

execute_process(COMMAND ${PRODUCT_FACTS} OUTPUT_VARIABLE printed RESULT_VARIABLE status
                TIMEOUT 30)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PRODUCT_FACTS} ended with ${status}")
endif()
# expected.cmake reads a file: this one lives only while it is read.
string(RANDOM LENGTH 8 tag)
set(printed_file ${CMAKE_CURRENT_BINARY_DIR}/product-facts-${tag}.env)
file(WRITE ${printed_file} "${printed}")
read_facts_as(program ${printed_file})
file(REMOVE ${printed_file})
read_facts_as(expected ${EXPECTED})

set(differences "")
foreach(name IN LISTS program_names)
  set(said "${program_${name}}")
  if(NOT DEFINED expected_${name})
    string(APPEND differences "  ${name}: the program says ${said}, expected.env says nothing\n")
    continue()
  endif()
  set(wanted "${expected_${name}}")
  set(type ${expected_${name}_type})
  # Numbers as numbers (4 is 4.0), colours in either case, the rest as written.
  if(type STREQUAL int OR type STREQUAL double)
    set(compare EQUAL)
  else()
    set(compare STREQUAL)
    if(type STREQUAL colour)
      string(TOLOWER "${said}" said)
      string(TOLOWER "${wanted}" wanted)
    endif()
  endif()
  if(NOT said ${compare} wanted)
    string(APPEND differences "  ${name}: the program says '${said}', expected.env '${wanted}'\n")
  endif()
endforeach()
list(LENGTH program_names compared)
if(compared EQUAL 0)
  message(FATAL_ERROR "${PRODUCT_FACTS} printed no facts")
endif()
if(differences)
  message(FATAL_ERROR "the program and expected.env differ:\n${differences}")
endif()
message(STATUS "the program and expected.env agree on its ${compared} facts")
