cmake_minimum_required(VERSION 3.22)
# Builds the Debian package from the build tree, checks its control fields and contents, installs
# it with dpkg into a throw-away root, checks the installed tree, and removes it again.
#
# dpkg -i works there without root: --root gives it a database of its own under the throw-away
# root, --force-not-root lets it run unprivileged (files then belong to the caller), and
# --force-depends lets it configure a package whose dependencies that empty root lacks. The
# package has no maintainer scripts, so dpkg never needs to chroot.
# The tools' own messages and output in one known locale, whatever the developer's shell has.
set(ENV{LC_ALL} C.UTF-8)
unset(ENV{LANGUAGE})
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out
        ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command} failed (${result}):\n${out}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CPACK} -G DEB --config ${CONFIG} -B ${WORK_DIR}/out)
run(${DPKG} --print-architecture)
string(STRIP "${out}" arch)
set(deb ${WORK_DIR}/out/quillet_${VERSION}_${arch}.deb)
if(NOT EXISTS ${deb})
    file(GLOB made ${WORK_DIR}/out/*.deb)
    message(FATAL_ERROR "cpack made \"${made}\", not ${deb}")
endif()

# Control fields.
function(field name)
    run(${DPKG_DEB} --field ${deb} ${name})
    string(STRIP "${out}" value)
    set(${name} "${value}" PARENT_SCOPE)
endfunction()
foreach(name Package Version Architecture Section Priority Maintainer Depends Description)
    field(${name})
endforeach()
if(NOT Package STREQUAL "quillet" OR NOT Version STREQUAL "${VERSION}"
        OR NOT Architecture STREQUAL "${arch}" OR NOT Section STREQUAL "utils")
    message(FATAL_ERROR "control fields: ${Package} ${Version} ${Architecture} ${Section}")
endif()
if(NOT Maintainer MATCHES "^[^<]+ <[^@>]+@[^>]+>$")
    message(FATAL_ERROR "Maintainer is not \"Name <address>\": ${Maintainer}")
endif()
# The font the windows are laid out for, and what dpkg-shlibdeps found in the binary.
string(REGEX REPLACE " *\\([^)]*\\)" "" depends "${Depends}")
string(REPLACE ", " ";" depends "${depends}")
foreach(package fonts-urw-base35 libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6
        libpcre2-8-0 libicu72 libexiv2-27)
    if(NOT package IN_LIST depends)
        message(FATAL_ERROR "Depends lacks ${package}: ${Depends}")
    endif()
endforeach()
# A synopsis line, then an extended description whose lines start with a space.
string(REGEX MATCH "^[^\n]+\n( [^\n]+\n?)+$" described "${Description}")
if(NOT described)
    message(FATAL_ERROR "Description has no synopsis and extended text:\n${Description}")
endif()

# Every path lies under /usr and belongs to root, whoever built the package.
run(${DPKG_DEB} --contents ${deb})
string(REGEX REPLACE "\n$" "" listing "${out}")
string(REPLACE "\n" ";" listing "${listing}")
foreach(line ${listing})
    if(NOT line MATCHES "^[-dl][rwxs-]+ root/root +[0-9]+ [0-9-]+ [0-9:]+ \\./(usr/.*)?$")
        message(FATAL_ERROR "unexpected entry in the package: ${line}")
    endif()
endforeach()

# Install into the throw-away root.
set(root ${WORK_DIR}/root)
file(MAKE_DIRECTORY ${root}/var/lib/dpkg/info ${root}/var/lib/dpkg/updates)
file(TOUCH ${root}/var/lib/dpkg/status)
# dpkg looks for ldconfig and start-stop-daemon, which an ordinary user's PATH may not reach.
set(ENV{PATH} "$ENV{PATH}:/usr/sbin:/sbin")
set(dpkg ${DPKG} --root=${root} --force-not-root --log=/dev/null)
# Slim images tell dpkg to leave out man pages and documentation; this check wants them all.
run(${dpkg} --force-depends --path-include=* --install ${deb})
run(${dpkg} --status quillet)
if(NOT out MATCHES "\nStatus: install ok installed\n")
    message(FATAL_ERROR "dpkg does not have the package installed:\n${out}")
endif()

include(${DESKTOP_DIR}/checktree.cmake)
check_installed_tree(${root}/usr BINDIR ${BINDIR} DATADIR ${DATADIR} MANDIR ${MANDIR}
    DOCDIR ${DOCDIR} APP_ID ${APP_ID} VERSION ${VERSION} ICON_SIZES ${ICON_SIZES} CLI ${CLI}
    MAN_SUFFIX .gz VALIDATE "${VALIDATE}")
# As a software centre's collector reads it: the metadata with the entry and icons beside it.
if(APPSTREAMCLI)
    run(${APPSTREAMCLI} validate-tree --no-net --strict ${root})
endif()
file(GLOB_RECURSE plain_pages ${root}/usr/share/man/*.[0-9])
if(plain_pages)
    message(FATAL_ERROR "man pages not compressed: ${plain_pages}")
endif()

# The changelog, compressed as policy asks, names this version.
set(changelog ${root}/usr/${DOCDIR}/changelog.gz)
if(NOT EXISTS ${changelog})
    message(FATAL_ERROR "no ${changelog}")
endif()
run(gzip -dc ${changelog})
file(WRITE ${WORK_DIR}/changelog "${out}")
run(${DPKG_PARSECHANGELOG} -l ${WORK_DIR}/changelog -S Version)
string(STRIP "${out}" logged)
if(NOT logged STREQUAL VERSION)
    message(FATAL_ERROR "the changelog's latest version is \"${logged}\", not ${VERSION}")
endif()

# A release build (optimised, no sanitizers: what a package is made from) runs from wherever it
# is installed: no path of the source or build tree is compiled into its programs. And it is
# hardened: read-only relocations bound at start, fortified calls. Sanitizers and assertions
# keep source paths of their own.
if(RELEASE)
    file(GLOB programs ${root}/usr/${BINDIR}/*)
endif()
foreach(program ${programs})
    foreach(tree ${SOURCE_DIR} ${BUILD_DIR})
        string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" pattern "${tree}")
        # As bytes, and as Qt's string literals hold it.
        foreach(encoding UTF-8 UTF-16LE)
            file(STRINGS ${program} held REGEX "${pattern}" ENCODING ${encoding})
            if(held)
                message(FATAL_ERROR "${program} holds the path ${tree}: ${held}")
            endif()
        endforeach()
    endforeach()
    run(${READELF} --dynamic --program-headers --dyn-syms --wide ${program})
    if(NOT out MATCHES "GNU_RELRO" OR NOT out MATCHES "\\(FLAGS_1\\)[^\n]* NOW"
            OR NOT out MATCHES "__[a-z_]+_chk@")
        message(FATAL_ERROR "${program} is not hardened (relro, bindnow, fortify):\n${out}")
    endif()
endforeach()

# The installed command line finds the readers' module where the package put it, and without it
# says so and reads the file's date instead of failing.
if(CLI AND MAKEPHOTO)
    set(ENV{HOME} ${WORK_DIR}/home)
    set(ENV{XDG_CONFIG_HOME} ${WORK_DIR}/home/.config)
    set(ENV{XDG_STATE_HOME} ${WORK_DIR}/home/.state)
    set(ENV{XDG_DATA_HOME} ${WORK_DIR}/home/.local/share)
    set(ENV{TERM} dumb)
    set(ENV{NO_COLOR} 1)
    file(MAKE_DIRECTORY ${WORK_DIR}/home ${WORK_DIR}/photos)
    run(${MAKEPHOTO} ${WORK_DIR}/photos/IMG_1.jpg "2023:06:01 09:08:07")
    function(dated expected)
        execute_process(COMMAND ${root}/usr/${BINDIR}/quillet-cli "E(%F)<_>*" photos
            WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result OUTPUT_VARIABLE out
            ERROR_VARIABLE err)
        if(NOT result EQUAL 0 OR NOT out MATCHES "${expected}")
            message(FATAL_ERROR "the installed quillet-cli (${result}) printed:\n${out}${err}")
        endif()
        set(err "${err}" PARENT_SCOPE)
    endfunction()
    dated("IMG_1.jpg → 2023-06-01_IMG_1.jpg")
    file(GLOB_RECURSE modules ${root}/usr/*/libquillet-readers.so)
    list(LENGTH modules count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "not one readers' module in the package: ${modules}")
    endif()
    file(RENAME ${modules} ${WORK_DIR}/module-aside)
    dated("IMG_1.jpg → [0-9-]+_IMG_1.jpg  [(]no date taken")
    if(NOT err MATCHES "readers could not be loaded")
        message(FATAL_ERROR "without its module quillet-cli said: ${err}")
    endif()
    file(RENAME ${WORK_DIR}/module-aside ${modules})
endif()

# Removing it leaves no file behind.
run(${dpkg} --remove quillet)
file(GLOB_RECURSE left LIST_DIRECTORIES false ${root}/usr/*)
if(left)
    message(FATAL_ERROR "left after dpkg --remove: ${left}")
endif()
message(STATUS "${deb}: installs, checks out and removes cleanly")
