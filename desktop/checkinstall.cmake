cmake_minimum_required(VERSION 3.22)
# Installs the build into a scratch prefix and checks that a desktop finds the program there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result})")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/checktree.cmake)
check_installed_tree(${PREFIX} BINDIR ${BINDIR} DATADIR ${DATADIR} MANDIR ${MANDIR} DOCDIR ${DOCDIR}
    APP_ID ${APP_ID} VERSION ${VERSION} ICON_SIZES ${ICON_SIZES} CLI ${CLI}
    VALIDATE "${VALIDATE}")
