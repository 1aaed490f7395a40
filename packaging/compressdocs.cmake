# Run by CPack on its staging tree before it builds the package: Debian's policy wants man pages
# and the changelog compressed with gzip -9n (no name, no time stamp, so the package builds the
# same each time).
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man*/*.[0-9]"
    "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/*/changelog")
foreach(page ${pages})
    execute_process(COMMAND gzip -9nf ${page} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "gzip failed on ${page}")
    endif()
endforeach()
