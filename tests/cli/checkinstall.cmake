# cmake --install into a scratch prefix: the program and its manual page land where they belong
# and the installed program runs.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed")
endif()
foreach(f bin/quillet-cli share/man/man1/quillet-cli.1)
    if(NOT EXISTS ${PREFIX}/${f})
        message(FATAL_ERROR "${f} was not installed")
    endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/quillet-cli --version OUTPUT_VARIABLE version
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT version MATCHES "^quillet-cli [0-9]")
    message(FATAL_ERROR "the installed quillet-cli does not run: ${rc} ${version}")
endif()
execute_process(COMMAND man -l -P cat ${PREFIX}/share/man/man1/quillet-cli.1
                OUTPUT_VARIABLE page ERROR_VARIABLE warnings RESULT_VARIABLE rc)
if(rc EQUAL 0 AND NOT page MATCHES "skip.*conflicts")
    message(FATAL_ERROR "the manual page does not read:\n${page}\n${warnings}")
endif()
