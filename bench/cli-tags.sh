#!/usr/bin/env bash
# quillet-cli reading tags and photo dates (a dry run with its table, the whole process) against
# the window's preview of the same files on its pool, typed into the real window (the control
# string's last key until the names are painted): the first preview after the files changed (no
# tag or date kept) and a keystroke after it. Three sets of 20 000 files: MP3 files with an
# ID3v1 trailer and with an ID3v2.3 tag ('Ta<->Tt*'), JPEG photos ('E(%F)<_>*'). Interleaved
# rounds, the order rotated; before every measure each file gets new times and its bytes are
# read again, so that both sides find the same warm page cache on a machine short of memory.
#
#   bench/cli-tags.sh [BUILD_DIR]                 (default: build)
#   ROUNDS=7 FILES=20000 SETS="id3v1 id3v2 photos" OTHERS="/path/to/another/quillet-cli" \
#       OTHER_WINDOWS="/path/to/another/bench_windowtags" bench/cli-tags.sh
#   taskset -c 0,1 bench/cli-tags.sh              (two cores)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
rounds=${ROUNDS:-7}
files=${FILES:-20000}
read -r -a sets <<<"${SETS:-id3v1 id3v2 photos}"
windowtags=$build/bench/bench_windowtags
[ -x "$windowtags" ] || { echo "no $windowtags; build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Nothing of the user's own: every folder the programs may write goes with the work files.
. "$here/cli/home.sh"
bench_home "$work"
export LANG=C.UTF-8 NO_COLOR=1 QT_QPA_PLATFORM=offscreen
helper=$work/renamehelper
"${CXX:-g++}" -O2 -std=c++17 -o "$helper" "$here/cli/renamehelper.cpp"

stats() { sort -g | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2;
    printf "median %8.2f ms   [%8.2f – %8.2f]   (n=%d)\n", m, v[1], v[NR], NR}'; }
clis=("$build/cli/quillet-cli" ${OTHERS:-})
windows=("$windowtags" ${OTHER_WINDOWS:-})
echo "$(nproc) cores, $(uptime)"
for set in "${sets[@]}"; do
    dir=$work/$set
    mkdir "$dir"
    case $set in
    id3v1) "$helper" tagged "$dir" "$files" && cs='Ta<->Tt*' ;;
    id3v2) "$windowtags" id3v2 "$dir" "$files" && cs='Ta<->Tt*' ;;
    photos) "$windowtags" photos "$dir" "$files" && cs='E(%F)<_>*' ;;
    *) echo "no set $set" >&2; exit 2 ;;
    esac
    declare -A t=()
    # The window drivers first, then the command lines; each round starts one further on.
    progs=("${windows[@]}" "${clis[@]}")
    for ((r = 0; r < rounds; r++)); do
        for ((k = 0; k < ${#progs[@]}; k++)); do
            i=$(((k + r) % ${#progs[@]}))
            if [ "$i" -lt "${#windows[@]}" ]; then
                read -r first again < <("${windows[$i]}" preview "$dir" "$cs" 2>/dev/null | tail -1)
                t[first$i]+="$first " t[again$i]+="$again "
            else
                "$windowtags" warm "$dir"
                s=$("$helper" run "${progs[$i]}" "$cs" "$dir" | awk '{print $1 * 1000}')
                t[$i]+="$s "
            fi
        done
    done
    echo "== $files files, $set, '$cs'"
    for ((i = 0; i < ${#windows[@]}; i++)); do
        for key in first again; do
            printf '  %-70s ' "window preview ($key) ${windows[$i]}"
            tr ' ' '\n' <<<"${t[$key$i]}" | grep . | stats
        done
    done
    for ((i = ${#windows[@]}; i < ${#progs[@]}; i++)); do
        printf '  %-70s ' "${progs[$i]}"
        tr ' ' '\n' <<<"${t[$i]}" | grep . | stats
    done
    unset t
    rm -rf "$dir"
done
