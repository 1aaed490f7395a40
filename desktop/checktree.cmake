# check_installed_tree(PREFIX ...): checks what a desktop, a software centre and man look for in
# an installed tree, and that the pieces name each other correctly.
#   BINDIR, DATADIR, MANDIR, DOCDIR  relative to PREFIX
#   APP_ID, VERSION, ICON_SIZES       as the build sets them
#   CLI                               true when quillet-cli is built and must be there too
#   MAN_SUFFIX                        ".gz" where the man pages are compressed
#   VALIDATE                          desktop-file-validate, when there is one

function(quillet_fail)
    string(JOIN "" text ${ARGN})
    message(FATAL_ERROR "${text}")
endfunction()

function(check_installed_tree prefix)
    cmake_parse_arguments(PARSE_ARGV 1 arg ""
        "BINDIR;DATADIR;MANDIR;DOCDIR;APP_ID;VERSION;CLI;MAN_SUFFIX;VALIDATE" "ICON_SIZES")
    set(data ${prefix}/${arg_DATADIR})

    set(programs quillet)
    if(arg_CLI)
        list(APPEND programs quillet-cli)
    endif()
    foreach(program ${programs})
        find_program(found ${program} PATHS ${prefix}/${arg_BINDIR} NO_DEFAULT_PATH NO_CACHE)
        if(NOT found)
            quillet_fail("no executable ${prefix}/${arg_BINDIR}/${program}")
        endif()
        unset(found)
        set(page ${prefix}/${arg_MANDIR}/man1/${program}.1${arg_MAN_SUFFIX})
        if(NOT EXISTS ${page})
            quillet_fail("no man page ${page}")
        endif()
        if(arg_MAN_SUFFIX STREQUAL ".gz")
            file(READ ${page} magic HEX LIMIT 2)
            if(NOT magic STREQUAL "1f8b")
                quillet_fail("${page} is not compressed with gzip")
            endif()
        endif()
    endforeach()

    # Every size is there, and is the size its folder says.
    foreach(size ${arg_ICON_SIZES})
        set(png ${data}/icons/hicolor/${size}x${size}/apps/quillet.png)
        if(NOT EXISTS ${png})
            quillet_fail("no icon ${png}")
        endif()
        file(READ ${png} header HEX LIMIT 24)
        string(SUBSTRING "${header}" 0 16 signature)
        string(SUBSTRING "${header}" 32 8 width)
        string(SUBSTRING "${header}" 40 8 height)
        math(EXPR width "0x${width}")
        math(EXPR height "0x${height}")
        if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size
                OR NOT height EQUAL size)
            quillet_fail("${png} is not a ${size}x${size} PNG (${width}x${height})")
        endif()
    endforeach()
    set(svg ${data}/icons/hicolor/scalable/apps/quillet.svg)
    if(NOT EXISTS ${svg})
        quillet_fail("no scalable icon ${svg}")
    endif()

    # The entry starts the installed program with the paths a file manager hands it, names the
    # installed icon, and matches the program's windows (their WM_CLASS) to itself.
    set(entry ${data}/applications/${arg_APP_ID}.desktop)
    if(NOT EXISTS ${entry})
        quillet_fail("no desktop entry ${entry}")
    endif()
    file(READ ${entry} text)
    foreach(line "Exec=quillet %F" "Icon=quillet" "StartupWMClass=quillet"
            "MimeType=inode/directory;")
        string(FIND "${text}" "\n${line}\n" at)
        if(at EQUAL -1)
            quillet_fail("${entry} lacks the line ${line}")
        endif()
    endforeach()
    if(arg_VALIDATE)
        execute_process(COMMAND ${arg_VALIDATE} ${entry} RESULT_VARIABLE result
            OUTPUT_VARIABLE out ERROR_VARIABLE out)
        if(NOT result EQUAL 0 OR NOT out STREQUAL "")
            quillet_fail("the installed entry does not validate: ${out}")
        endif()
    endif()

    # The metadata launches that entry, names this version, and provides exactly the programs
    # installed.
    set(metainfo ${data}/metainfo/${arg_APP_ID}.metainfo.xml)
    if(NOT EXISTS ${metainfo})
        quillet_fail("no metadata ${metainfo}")
    endif()
    file(READ ${metainfo} xml)
    if(NOT xml MATCHES "<id>${arg_APP_ID}</id>"
            OR NOT xml MATCHES "<launchable type=\"desktop-id\">${arg_APP_ID}.desktop</launchable>"
            OR NOT xml MATCHES "<release version=\"${arg_VERSION}\"")
        quillet_fail("${metainfo} does not name ${arg_APP_ID}, its entry or version ${arg_VERSION}")
    endif()
    string(REGEX MATCHALL "<binary>[^<]*</binary>" provided "${xml}")
    list(TRANSFORM provided REPLACE "</?binary>" "")
    if(NOT provided STREQUAL programs)
        quillet_fail("${metainfo} provides \"${provided}\", the tree has \"${programs}\"")
    endif()

    # The file managers' actions, and the shells' completions where each shell looks.
    include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/checkactions.cmake)
    check_file_manager_actions(DOLPHIN ${data}/kio/servicemenus/quillet-rename.desktop
        NEMO ${data}/nemo/actions/quillet-rename.nemo_action)
    if(arg_CLI)
        foreach(completion bash-completion/completions/quillet-cli
                zsh/vendor-completions/_quillet-cli fish/vendor_completions.d/quillet-cli.fish)
            if(NOT EXISTS ${data}/${completion})
                quillet_fail("no shell completion ${data}/${completion}")
            endif()
        endforeach()
    endif()

    set(catalogue ${data}/quillet/translations/qlt_lang_de.qm)
    if(NOT EXISTS ${catalogue})
        quillet_fail("no catalogue ${catalogue}")
    endif()
    file(READ ${catalogue} magic HEX LIMIT 16)
    if(NOT magic STREQUAL "3cb86418caef9c95cd211cbf60a1bddd")
        quillet_fail("${catalogue} is not a compiled Qt catalogue")
    endif()

    set(copyright ${prefix}/${arg_DOCDIR}/copyright)
    if(NOT EXISTS ${copyright})
        quillet_fail("no licence statement ${copyright}")
    endif()
    file(READ ${copyright} text)
    if(NOT text MATCHES "\nFiles: \\*\n" OR NOT text MATCHES "Permission is hereby granted")
        quillet_fail("${copyright} does not put every file under the licence")
    endif()
endfunction()
