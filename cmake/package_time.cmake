# Read by cpack before it packs: unless the environment names a time (SOURCE_DATE_EPOCH), the
# package's timestamps are the last commit's, so that two packings of a commit are the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_PRODUCT_GIT)
  execute_process(COMMAND ${CPACK_PRODUCT_GIT} -C ${CPACK_PRODUCT_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed)
    set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
  endif()
endif()
