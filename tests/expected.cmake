# expected.env as CMake reads it, the one way: one fact a line, NAME=VALUE,
# a value possibly in single quotes (the file is also sourced by bash, so it
# keeps to what bash reads the same way). read_expected_facts(<file>) sets, in
# the caller's scope, expected_names to the list of names, and for each name
# expected_<name> to its value without quotes and expected_<name>_type to
# char (one quoted character), string (a longer quoted one), colour (0x...),
# int or double; a value of no such type stops the configure step.
function(read_expected_facts file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} facts REGEX "^[A-Za-z][A-Za-z0-9]*=")
  set(names "")
  foreach(fact IN LISTS facts)
    string(REGEX MATCH "^([A-Za-z][A-Za-z0-9]*)=(.*)$" matched "${fact}")
    set(name ${CMAKE_MATCH_1})
    set(value ${CMAKE_MATCH_2})
    if(value MATCHES "^'(.)'$")
      set(type char)
      set(value "${CMAKE_MATCH_1}")
    elseif(value MATCHES "^'([^'\\\"]*)'$")
      set(type string)
      set(value "${CMAKE_MATCH_1}")
    elseif(value MATCHES "^0x[0-9a-fA-F]+$")
      set(type colour)
    elseif(value MATCHES "^-?[0-9]+$")
      set(type int)
    elseif(value MATCHES "^-?[0-9]*\\.[0-9]+$")
      set(type double)
    else()
      message(FATAL_ERROR "${file}: no type for ${name}=${value}")
    endif()
    list(APPEND names ${name})
    set(expected_${name} "${value}" PARENT_SCOPE)
    set(expected_${name}_type ${type} PARENT_SCOPE)
  endforeach()
  set(expected_names ${names} PARENT_SCOPE)
endfunction()
