cmake_minimum_required(VERSION 3.22)
# Formats each man page as man does and fails on any warning of groff or man, and on a NAME
# section that the whatis database (apropos) cannot read.
set(ENV{MANWIDTH} 80)
set(ENV{MANPAGER} cat)
# man's own messages and the page's layout, whatever locale the developer's shell has.
set(ENV{LC_ALL} C.UTF-8)
unset(ENV{LANGUAGE})
get_filename_component(man_dir ${MAN} DIRECTORY)
find_program(LEXGROG lexgrog HINTS ${man_dir})
foreach(page ${PAGES})
    execute_process(COMMAND ${MAN} --warnings -E UTF-8 -l ${page}
        RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
    if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
        message(FATAL_ERROR "${page}: man exits with ${result}:\n${warnings}")
    endif()
    if(NOT text MATCHES "NAME" OR NOT text MATCHES "SYNOPSIS")
        message(FATAL_ERROR "${page}: no NAME or SYNOPSIS section:\n${text}")
    endif()
    if(LEXGROG)
        execute_process(COMMAND ${LEXGROG} ${page} RESULT_VARIABLE result
            OUTPUT_VARIABLE whatis ERROR_VARIABLE whatis)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${page}: lexgrog finds no whatis entry: ${whatis}")
        endif()
    endif()
    message(STATUS "${page}: fine")
endforeach()
