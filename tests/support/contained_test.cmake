# Whole-program tests run through contained.py, which cuts a test off at its own deadline and
# then ends everything the test started. CTest's time limit kills the launcher itself, with no
# chance to clean up: it comes PRODUCT_CLEAN_UP_SECONDS after the deadline.
set(PRODUCT_CONTAINED ${CMAKE_CURRENT_LIST_DIR}/contained.py)
set(PRODUCT_CLEAN_UP_SECONDS 30)

# contained_test(NAME name SECONDS limit [WORKING_DIRECTORY folder] COMMAND command...)
function(contained_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;SECONDS;WORKING_DIRECTORY" "COMMAND")
  math(EXPR deadline "${arg_SECONDS} - ${PRODUCT_CLEAN_UP_SECONDS}")
  set(folder)
  if(arg_WORKING_DIRECTORY)
    set(folder WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
  endif()
  # The interpreter by its path: as a target it would run under a cross build's emulator.
  add_test(NAME ${arg_NAME} COMMAND ${Python3_EXECUTABLE} ${PRODUCT_CONTAINED} ${deadline}
                                    ${arg_COMMAND} ${folder})
  set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT ${arg_SECONDS})
endfunction()
