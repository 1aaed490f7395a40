# Installs the build into a scratch prefix and checks that a desktop finds the program there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result})")
endif()

set(entry ${PREFIX}/${DATADIR}/applications/quillet.desktop)
foreach(file ${PREFIX}/${BINDIR}/quillet ${entry}
        ${PREFIX}/${DATADIR}/icons/hicolor/32x32/apps/quillet.png
        ${PREFIX}/${DATADIR}/quillet/translations/qlt_lang_de.qm)
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

# The entry starts the installed program by name and names the installed icon.
file(STRINGS ${entry} exec REGEX "^Exec=")
file(STRINGS ${entry} icon REGEX "^Icon=")
if(NOT exec STREQUAL "Exec=quillet" OR NOT icon STREQUAL "Icon=quillet")
    message(FATAL_ERROR "unexpected entry: ${exec} ${icon}")
endif()
if(VALIDATE)
    execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the installed entry does not validate")
    endif()
endif()
