#!/usr/bin/env bash
# quillet-cli's peak memory per entry on a dry run (every name changed), printed as the table
# and with --print0, over a directory of names 28 bytes long on average, over that of the same
# command on an empty directory; and the dry run's wall time. One or more builds side by side:
# each round runs every build and mode on the directory and on the empty one, in an order that
# rotates from round to round. The files are made once per size.
#
#   bench/cli-memory.sh [BUILD_DIR...]     (default: build)
#   ROUNDS=5 SIZES="300000 5000000" WORK=/var/tmp/quillet-cli-memory bench/cli-memory.sh
#   bench/cli-memory.sh /var/tmp/base/build build    (before and after, interleaved)
#   CONTROL='B*' bench/cli-memory.sh       (another control string)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [ $# -eq 0 ]; then set -- "$here/../build"; fi
clis=()
for b in "$@"; do
    cli="$(cd "$b" && pwd)/cli/quillet-cli"
    [ -x "$cli" ] || { echo "no $cli; build first" >&2; exit 1; }
    clis+=("$cli")
done
rounds=${ROUNDS:-5}
sizes=${SIZES:-"300000"}
control=${CONTROL:-au}
work=${WORK:-/var/tmp/quillet-cli-memory}
rm -rf "$work"
mkdir -p "$work/empty"
trap 'rm -rf "$work"' EXIT
. "$here/cli/home.sh"
bench_home "$work"
export LANG=C.UTF-8 NO_COLOR=1

helper="$work/renamehelper"
"${CXX:-g++}" -O2 -std=c++17 -o "$helper" "$here/cli/renamehelper.cpp"
. "$here/cli/stats.sh"

modes=("--color=never" "--print0")
for n in $sizes; do
    d="$work/n$n"
    mkdir "$d"
    "$helper" named "$d" "$n"
    avg=$(find "$d" -mindepth 1 -printf '%f\n' | awk '{s += length($0)} END {printf "%.1f", s / NR}')
    # One run: a build, a mode, and the directory or the empty one.
    runs=()
    for ((b = 0; b < ${#clis[@]}; b++)); do
        for ((m = 0; m < ${#modes[@]}; m++)); do runs+=("$b $m empty" "$b $m full"); done
    done
    declare -A base=() full=() seconds=()
    for ((r = 0; r < rounds; r++)); do
        for ((k = 0; k < ${#runs[@]}; k++)); do
            read -r b m what <<<"${runs[$(((k + r) % ${#runs[@]}))]}"
            dir=$([ "$what" = empty ] && echo "$work/empty" || echo "$d")
            read -r s kib _ < <("$helper" run "${clis[$b]}" "${modes[$m]}" "$control" "$dir")
            if [ "$what" = empty ]; then base[$b,$m,$r]=$kib; else
                full[$b,$m,$r]=$kib
                seconds[$b,$m]+="$s "
            fi
        done
    done
    echo "== dry run '$control' over $n entries (names $avg bytes on average), $rounds rounds"
    for ((b = 0; b < ${#clis[@]}; b++)); do
        echo "  ${clis[$b]}"
        for ((m = 0; m < ${#modes[@]}; m++)); do
            perentry=""
            for ((r = 0; r < rounds; r++)); do
                perentry+="$(((full[$b,$m,$r] - base[$b,$m,$r]) * 1024 / n)) "
            done
            printf '    %-14s bytes/entry ' "${modes[$m]}"
            tr ' ' '\n' <<<"$perentry" | grep . | stats | sed 's/ s / B /'
            printf '    %-14s wall        ' ""
            tr ' ' '\n' <<<"${seconds[$b,$m]}" | grep . | stats
        done
    done
    unset base full seconds
    rm -rf "$d"
done
