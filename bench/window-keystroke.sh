#!/usr/bin/env bash
# The window's keystroke against one engine pass over the same names, for one or more builds
# of bench_mainwindow, in interleaved rounds (the builds' order rotates each round).
#
#   bench/window-keystroke.sh [BENCH_MAINWINDOW...]     (default: build/bench/bench_mainwindow)
#   ROUNDS=7 FILES="100000 1000000" DIRS=/var/tmp/quillet-bench bench/window-keystroke.sh
#   taskset -c 0,1 bench/window-keystroke.sh old/bench_mainwindow build/bench/bench_mainwindow
# The files stay in DIRS/FILES between runs (made on the first one).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [ $# -eq 0 ]; then set -- "$here/../build/bench/bench_mainwindow"; fi
rounds=${ROUNDS:-7}
counts=${FILES:-"100000 1000000"}
dirs=${DIRS:-/var/tmp/quillet-bench}
filter=${FILTER:-'Keystroke|EnginePass'}
export LANG=C.UTF-8 NO_COLOR=1

stats() { sort -g | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2;
    printf "median %9.2f ms   min %9.2f   max %9.2f   (n=%d)\n", m, v[1], v[NR], NR}'; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The window reads and writes its settings and journal there, not in the user's home.
. "$here/cli/home.sh"
bench_home "$out/home"
for n in $counts; do
    mkdir -p "$dirs/n$n"
    for ((r = 0; r < rounds; r++)); do
        for ((k = 0; k < $#; k++)); do
            i=$(((k + r) % $#))
            b=${*:$((i + 1)):1}
            QUILLET_BENCH_FILES=$n QUILLET_BENCH_DIR="$dirs/n$n" "$b" \
                --benchmark_filter="$filter" --benchmark_format=csv 2>/dev/null |
                awk -F, -v i="$i" -v o="$out/$n" '/^"/ {name = $1; gsub(/"/, "", name);
                    gsub(/[\/:]/, "_", name); print ($9 == "true" ? "error" : $3) >> (o "." i "." name)}'
        done
    done
    echo "== $n files"
    for ((i = 0; i < $#; i++)); do
        echo "  ${*:$((i + 1)):1}"
        for f in "$out/$n.$i."*; do
            printf '    %-24s ' "${f##*.$i.}"
            stats <"$f"
        done
    done
done
