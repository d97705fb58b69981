# Read by CTest once the tests are known: gives each test named in
# test_costs.txt ("SECONDS NAME" a line, measured on a run of the whole
# suite) its COST, so that the longest start first. A parameterised test is
# named without gtest's "# GetParam() = ..." comment; a name no test has any
# more is passed over.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/test_costs.txt zelo_cost_lines)
foreach(zelo_line IN LISTS zelo_cost_lines)
  if(zelo_line MATCHES "^([0-9]+) (.+)$")
    set("zelo_cost_${CMAKE_MATCH_2}" ${CMAKE_MATCH_1})
    set_tests_properties("${CMAKE_MATCH_2}" PROPERTIES COST ${CMAKE_MATCH_1})
  endif()
endforeach()
# The lists of the tests gtest_discover_tests found, one per test program.
get_cmake_property(zelo_variables VARIABLES)
foreach(zelo_list IN LISTS zelo_variables)
  if(zelo_list MATCHES "_tests_TESTS$")
    foreach(zelo_test IN LISTS ${zelo_list})
      string(REGEX REPLACE " +#.*" "" zelo_name "${zelo_test}")
      if(NOT zelo_name STREQUAL zelo_test AND DEFINED "zelo_cost_${zelo_name}")
        set_tests_properties("${zelo_test}" PROPERTIES COST ${zelo_cost_${zelo_name}})
      endif()
    endforeach()
  endif()
endforeach()
