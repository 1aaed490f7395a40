#!/usr/bin/env bash
# checkpackagelist.sh BUILD_DIR INSTALL_DEPS SOURCE_DIR
# (INSTALL_DEPS - reads the package names from standard input instead.)
#
# Every system header the build compiled with (the compiler's dependency files), every library it
# linked (the link lines, and the compiler's own libraries) and every program CMake found (the
# cache) must come from a Debian package that INSTALL_DEPS --list names, that one of those pulls
# in, or that every Debian root has (Essential or Priority required). Fails naming each package
# that is none of these, with one file of it, so that a fresh machine gets what this one had.
set -euo pipefail
build=$(cd "$1" && pwd)
list_script=$2
source_dir=$(cd "$3" && pwd)
[ -f "$build/CMakeCache.txt" ] || { echo "$build is no CMake build tree" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if [ "$list_script" = - ]; then
    mapfile -t listed
else
    mapfile -t listed < <("$list_script" --list)
fi
[ ${#listed[@]} -gt 0 ] || { echo "$list_script names no package" >&2; exit 1; }

outside_tree() { grep -v -e "^$build/" -e "^$source_dir/" || true; }
absolute() { grep '^/' || true; }
# The build tree's files named $1, NUL-separated. Tests running meanwhile make and remove their
# homes and packages in the tree: an entry gone while find reads it is no part of the build, but
# any other error stops the check.
build_files() {
    find "$build" -name "$1" -print0 2>"$tmp/find-errors" ||
        ! grep -v ': No such file or directory$' "$tmp/find-errors" >&2
}
# What the NUL-separated files hold, but for those gone since they were found.
contents_of() {
    xargs -0 -r sh -c 'for f; do cat -- "$f" 2>/dev/null || [ ! -e "$f" ] || exit 1; done' sh
}

# Headers: the dependency files name them one per token.
build_files '*.o.d' | contents_of | tr ' \\' '\n\n' | absolute |
    outside_tree >"$tmp/files"
# Libraries: absolute paths and -l names on the link lines, and what the compiler adds itself.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
implicit=$(sed -n 's/^set(CMAKE_CXX_IMPLICIT_LINK_LIBRARIES "\(.*\)")$/\1/p' \
    "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake | tr ';' ' ')
{
    build_files link.txt | contents_of | tr ' ' '\n'
    for l in $implicit; do echo "-l$l"; done
} | sort -u >"$tmp/link"
absolute <"$tmp/link" | outside_tree >>"$tmp/files"
for name in $(sed -n 's/^-l//p' "$tmp/link"); do
    for file in "lib$name.so" "lib$name.a"; do
        found=$("$compiler" -print-file-name="$file")
        if [ "$found" != "$file" ]; then echo "$found"; break; fi
    done
done >>"$tmp/files"
# Programs and libraries CMake found and the build or the tests run: a find module caches more
# than the build uses.
sed -n 's/^[A-Za-z0-9_]*:FILEPATH=\(\/.*\)$/\1/p' "$build/CMakeCache.txt" | outside_tree \
    >"$tmp/cached"
sed -n 's/^\(CMAKE_MAKE_PROGRAM\|CMAKE_COMMAND\|CMAKE_CTEST_COMMAND\|CMAKE_CPACK_COMMAND\):[A-Z]*=//p' \
    "$build/CMakeCache.txt" >>"$tmp/files"
# The tools the build rules run (lrelease, rsvg-convert, ...; moc from the autogen files).
build_files build.make | contents_of | grep -o '/usr/[^ ";]*' | outside_tree \
    >>"$tmp/files" || true
build_files AutogenInfo.json | contents_of |
    sed -n 's/^.*_EXECUTABLE" : "\(\/[^"]*\)".*$/\1/p' | outside_tree >>"$tmp/files"
# Only the config files find_package asked for by name: a config file may include whatever
# its folder happens to hold.
grep -oh '"/usr/[^"]*\(Config\|-config\)\.cmake"' "$build/CMakeFiles/Makefile.cmake" | tr -d '"' |
    outside_tree >>"$tmp/files" || true
if [ -s "$tmp/cached" ]; then
    grep -rshoF -f "$tmp/cached" --include=Makefile --include=build.make --include=link.txt \
        --include=CTestTestfile.cmake "$build" >>"$tmp/files" || true
fi

# Each file as it is named, else as it really is (links, alternatives), else where a merged /usr
# keeps it (dpkg knows /lib/x86_64-linux-gnu/libc.so.6, not /usr/lib/...).
sort -u "$tmp/files" | while read -r f; do [ -e "$f" ] && echo "$f"; done >"$tmp/wanted"
: >"$tmp/owners"
cp "$tmp/wanted" "$tmp/left"
for attempt in named real unmerged; do
    [ -s "$tmp/left" ] || break
    while read -r f; do
        case $attempt in
        named) echo "$f $f" ;;
        real) echo "$f $(readlink -f "$f")" ;;
        unmerged) echo "$f $(readlink -f "$f" | sed 's,^/usr/,/,')" ;;
        esac
    done <"$tmp/left" >"$tmp/map"
    cut -d' ' -f2 "$tmp/map" | sort -u | xargs -r dpkg-query -S 2>/dev/null |
        grep -v '^diversion ' >"$tmp/found" || true
    # "pkg:arch, pkg2: /path" -> "/path pkg pkg2"
    sed -e 's/^\(.*\): \(\/.*\)$/\2 \1/' -e 's/:[a-z0-9]*,/,/g' -e 's/:[a-z0-9]*$//' \
        -e 's/,//g' "$tmp/found" | sort -u >"$tmp/byreal"
    awk 'NR == FNR { owners[$1] = substr($0, length($1) + 2); next }
         ($2 in owners) { print $1, owners[$2]; next }
         { print $1 > "/dev/stderr" }' "$tmp/byreal" "$tmp/map" >>"$tmp/owners" 2>"$tmp/left.new"
    mv "$tmp/left.new" "$tmp/left"
done
status=0
# Installed by hand: a fresh machine has no package that brings it.
if [ -s "$tmp/left" ]; then
    echo "the build used files that no Debian package has:"
    sed 's/^/    /' "$tmp/left"
    status=1
fi
# A check that finds no header or no library checks nothing: the build tree is not built, or
# its files moved.
grep -q '/include/' "$tmp/owners" && grep -q '\.so\( \|\.[0-9.]* \)' "$tmp/owners" ||
    { echo "no headers or libraries found in $build: is it built?"; status=1; }

# What the list brings: its packages, all they depend on, and what every root has.
apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "${listed[@]}" 2>/dev/null |
    sed -n 's/^\([a-z0-9][^ :]*\).*$/\1/p' >"$tmp/brought"
dpkg-query -W -f='${Package} ${Essential} ${Priority}\n' |
    awk '$2 == "yes" || $3 == "required" { print $1 }' >>"$tmp/brought"
sort -u -o "$tmp/brought" "$tmp/brought"

# A file is covered when any of its owners is brought in.
awk 'NR == FNR { brought[$1] = 1; next }
     { for (i = 2; i <= NF; ++i) if ($i in brought) next
       if (!($2 in seen)) { seen[$2] = $1; order[++n] = $2 } }
     END { for (i = 1; i <= n; ++i)
               printf "%s is not in install-deps.sh nor pulled in by it (it has %s)\n",
                      order[i], seen[order[i]]
           exit n > 0 }' "$tmp/brought" "$tmp/owners" || status=1
echo "$(wc -l <"$tmp/owners") files from $(cut -d' ' -f2- "$tmp/owners" | tr ' ' '\n' | sort -u | wc -l) packages checked against ${#listed[@]} listed packages"
[ -z "${VERBOSE:-}" ] || sort -k2 "$tmp/owners"
exit $status
