#!/usr/bin/env bash
# The window's memory per entry after a read and a few keystrokes' previews: the resident size
# and its peak over those of the same program on an empty directory, in interleaved rounds
# (the order rotates each round), for one or more builds of bench_mainwindow.
#
#   bench/window-memory.sh [BENCH_MAINWINDOW...]     (default: build/bench/bench_mainwindow)
#   ROUNDS=7 FILES=1000000 DIRS=/var/tmp/quillet-bench bench/window-memory.sh
# The files stay in DIRS/nFILES between runs (made on the first one).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [ $# -eq 0 ]; then set -- "$here/../build/bench/bench_mainwindow"; fi
rounds=${ROUNDS:-5}
files=${FILES:-1000000}
dirs=${DIRS:-/var/tmp/quillet-bench}
export LANG=C.UTF-8 NO_COLOR=1
mkdir -p "$dirs/n$files" "$dirs/n0"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The window reads and writes its settings and journal there, not in the user's home.
. "$here/cli/home.sh"
bench_home "$out/home"
# Each run: its build, its count of files; the base is the empty directory.
runs=()
for b in "$@"; do runs+=("$b 0" "$b $files"); done
for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k < ${#runs[@]}; k++)); do
        i=$(((k + r) % ${#runs[@]}))
        read -r b n <<<"${runs[$i]}"
        QUILLET_BENCH_FILES=$n QUILLET_BENCH_DIR="$dirs/n$n" "$b" --benchmark_filter='^Memory' \
            --benchmark_out="$out/run.json" --benchmark_out_format=json >/dev/null 2>&1
        jq -r '.benchmarks[0] | "\(.resident_MB) \(.peak_MB) \(.rows)"' "$out/run.json" >>"$out/$i"
    done
done
echo "== window memory at $files entries over an empty directory (bytes per entry)"
for ((j = 0; j < $#; j++)); do
    echo "  ${*:$((j + 1)):1}"
    paste -d' ' "$out/$((2 * j))" "$out/$((2 * j + 1))" | awk -v n="$files" '
        { rss[NR] = ($4 - $1) * 1048576 / n; hwm[NR] = ($5 - $2) * 1048576 / n; rows = $6 }
        function show(name, v,   i, j, t, m) {
            for (i = 1; i <= NR; i++) for (j = i + 1; j <= NR; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
            m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "    %-10s median %7.1f   min %7.1f   max %7.1f   (n=%d, %d rows)\n", name, m, v[1], v[NR], NR, rows }
        END { show("resident", rss); show("peak", hwm) }'
done
