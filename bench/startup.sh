#!/usr/bin/env bash
# From the start of a process to the first paint of its window: the program's own start
# against a minimal Qt window, in interleaved rounds with the order rotated. The home is one
# of a user who has worked with the program: a settings file with a history and a last
# directory, and a journal of earlier runs.
#
#   bench/startup.sh [BUILD_DIR]                      (default: build)
#   ROUNDS=15 bench/startup.sh
#   OTHERS="/path/to/bench_firstpaint_quillet" bench/startup.sh    (another build beside)
#   QT_QPA_PLATFORM=xcb xvfb-run -a bench/startup.sh   (on an X server instead of offscreen)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
rounds=${ROUNDS:-15}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} LANG=${LANG_UNDER_TEST:-C.UTF-8}

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state \
    XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_CONFIG_HOME/Kestor" "$XDG_RUNTIME_DIR" "$home/music"
chmod 700 "$XDG_RUNTIME_DIR"
# A journal of earlier runs over a few hundred files.
for i in $(seq 0 299); do : >"$home/music/track-$i.mp3"; done
for cs in 'au' 'al' 'au' 'al' 'c-"_"-" "|awl|n(1)<_>*'; do
    "$build/cli/quillet-cli" -x "$cs" "$home/music" >/dev/null
done
{
    echo '[General]'
    echo "lastDirectory=$home/music"
    echo 'recursive=false'
    echo 'showUnselected=false'
    echo 'warnLongNames=true'
    echo '[history]'
    for i in $(seq 1 20); do echo "$i\\text=c-\"_\"-\" \"|awl|n($i)<_>*"; done
    echo 'size=20'
} >"$XDG_CONFIG_HOME/Kestor/Quillet.conf"

# Each entry: a program and its arguments, as one word with "+" for the blanks.
programs=("$build/bench/bench_firstpaint_minimal" "$build/bench/bench_firstpaint_minimal+--text"
    "$build/bench/bench_firstpaint_quillet" ${OTHERS:-})
stats() { sort -g | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2;
    printf "median %8.2f ms   min %8.2f   max %8.2f   (n=%d)\n", m, v[1], v[NR], NR}'; }
out=$home/times
mkdir "$out"
cd "$home" # no qlt_lang.qm here: the user's language decides
for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k < ${#programs[@]}; k++)); do
        i=$(((k + r) % ${#programs[@]}))
        # The first number is the first paint; pairs of a step and its time may follow.
        QUILLET_BENCH_T0=$(date +%s%N) ${programs[$i]//+/ } 2>/dev/null |
            awk -v o="$out/$i" '{print $1 >> (o ".paint"); for (f = 2; f < NF; f += 2) print $(f + 1) >> (o "." $f)}'
    done
done
# The ratios are to the minimal window with a label and a button: a window with words in it.
echo "== start to first paint ($QT_QPA_PLATFORM, LANG=$LANG), against the minimal window with text"
base=$(stats <"$out/1.paint" | awk '{print $2}')
for ((i = 0; i < ${#programs[@]}; i++)); do
    p=${programs[$i]}
    printf '  %-44s ' "$(basename "$(dirname "$(dirname "${p%%+*}")")")/$(basename "${p//+/ }")"
    line=$(stats <"$out/$i.paint")
    m=$(awk '{print $2}' <<<"$line")
    echo "$line   $(awk -v m="$m" -v b="$base" 'BEGIN {printf "%.2fx", m / b}')"
    for f in "$out/$i".*; do
        [ "$f" = "$out/$i.paint" ] && continue
        printf '    %-42s ' "${f##*.} done at"
        stats <"$f"
    done
done
