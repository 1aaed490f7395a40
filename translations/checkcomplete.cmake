# Merges the sources' texts into a copy of a catalogue and fails when any text is left
# without a finished translation, listing those texts.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(merged ${WORK_DIR}/merged.ts)
set(missing ${WORK_DIR}/missing.ts)
file(COPY_FILE ${CATALOGUE} ${merged})

# LUPDATE_EXTRA: more lupdate options, -pluralonly for a catalogue of the counted texts only.
execute_process(COMMAND ${LUPDATE} -silent -locations none ${LUPDATE_EXTRA} @${SOURCES_LIST}
    -ts ${merged}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "lupdate failed (${result})")
endif()
execute_process(COMMAND ${LCONVERT} -no-obsolete -no-finished -i ${merged} -o ${missing}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "lconvert failed (${result})")
endif()

file(STRINGS ${missing} lines REGEX "<(name|source)>")
string(REGEX MATCHALL "<source>" sources "${lines}")
list(LENGTH sources count)
if(count GREATER 0)
    list(JOIN lines "\n" listing)
    message(FATAL_ERROR "${count} text(s) without a finished translation in ${CATALOGUE} "
        "(run the update_translations target, then translate them):\n${listing}")
endif()
message(STATUS "Every text of the sources is translated")
