#!/usr/bin/env bash
# quillet-cli reading tags ('Ta<->Tt*', a dry run with its table) over tagged MP3 files against
# the window's preview of the same files on its pool: the first preview after the directory
# is opened (no tag read yet) and a keystroke after it. Interleaved rounds, the order rotated;
# the files stay in the page cache.
#
#   bench/cli-tags.sh [BUILD_DIR]                 (default: build)
#   ROUNDS=7 FILES=20000 OTHERS="/path/to/another/quillet-cli" bench/cli-tags.sh
#   taskset -c 0,1 bench/cli-tags.sh              (two cores)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
rounds=${ROUNDS:-7}
files=${FILES:-20000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Nothing of the user's own: every folder the programs may write goes with the work files.
export HOME=$work/home XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache LANG=C.UTF-8
mkdir -p "$HOME"
helper=$work/renamehelper
"${CXX:-g++}" -O2 -std=c++17 -o "$helper" "$here/cli/renamehelper.cpp"
mkdir "$work/tags"
"$helper" tagged "$work/tags" "$files"

stats() { sort -g | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2;
    printf "median %8.2f ms   min %8.2f   max %8.2f   (n=%d)\n", m, v[1], v[NR], NR}'; }
# The window's preview, cold and warm, in ms: one bench_preview run.
window() {
    QUILLET_BENCH_TAGGED_DIR=$work/tags "$build/bench/bench_preview" --benchmark_format=csv \
        --benchmark_filter="PreviewTags/files:20000/pool:1/" 2>/dev/null |
        awk -F, '/cold:1/ {c = $3} /cold:0/ {w = $3} END {print c, w}'
}
clis=("$build/cli/quillet-cli" ${OTHERS:-})
declare -A t=()
for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k <= ${#clis[@]}; k++)); do
        i=$(((k + r) % (${#clis[@]} + 1)))
        if [ "$i" -eq "${#clis[@]}" ]; then
            read -r cold warm < <(window)
            t[cold]+="$cold " t[warm]+="$warm "
        else
            s=$("$helper" run "${clis[$i]}" 'Ta<->Tt*' "$work/tags" | awk '{print $1 * 1000}')
            t[$i]+="$s "
        fi
    done
done
echo "== $files tagged files, 'Ta<->Tt*'"
for key in cold warm; do
    printf '  %-44s ' "window preview ($key)"
    tr ' ' '\n' <<<"${t[$key]}" | grep . | stats
done
for ((i = 0; i < ${#clis[@]}; i++)); do
    printf '  %-44s ' "${clis[$i]#"$here/../"}"
    tr ' ' '\n' <<<"${t[$i]}" | grep . | stats
done
