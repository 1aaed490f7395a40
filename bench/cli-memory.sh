#!/usr/bin/env bash
# quillet-cli's peak memory per entry on a dry run (the table, every name changed) over a
# directory of names 28 bytes long on average, over that of the same command on an empty
# directory. Interleaved rounds, the order rotated; the files are made once per size.
#
#   bench/cli-memory.sh [BUILD_DIR]        (default: build)
#   ROUNDS=5 SIZES="300000 5000000" WORK=/var/tmp/quillet-cli-memory bench/cli-memory.sh
#   CONTROL='B*' bench/cli-memory.sh       (another control string)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
cli="$build/cli/quillet-cli"
[ -x "$cli" ] || { echo "no $cli; build first" >&2; exit 1; }
rounds=${ROUNDS:-5}
sizes=${SIZES:-"300000"}
control=${CONTROL:-au}
work=${WORK:-/var/tmp/quillet-cli-memory}
rm -rf "$work"
mkdir -p "$work/empty"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" LANG=C.UTF-8 NO_COLOR=1
mkdir -p "$HOME"

helper="$work/renamehelper"
"${CXX:-g++}" -O2 -std=c++17 -o "$helper" "$here/cli/renamehelper.cpp"
. "$here/cli/stats.sh"

for n in $sizes; do
    d="$work/n$n"
    mkdir "$d"
    "$helper" named "$d" "$n"
    avg=$(find "$d" -mindepth 1 -printf '%f\n' | awk '{s += length($0)} END {printf "%.1f", s / NR}')
    perentry="" seconds="" bases=""
    for ((r = 0; r < rounds; r++)); do
        for k in 0 1; do
            if (((k + r) % 2 == 0)); then
                read -r _ base _ < <("$helper" run "$cli" --color=never "$control" "$work/empty")
            else
                read -r s full _ < <("$helper" run "$cli" --color=never "$control" "$d")
            fi
        done
        perentry+="$(((full - base) * 1024 / n)) "
        seconds+="$s "
        bases+="$base "
    done
    echo "== dry run '$control' over $n entries (names $avg bytes on average)"
    printf '  %-12s ' bytes/entry; tr ' ' '\n' <<<"$perentry" | grep . | stats | sed 's/ s / B /'
    printf '  %-12s ' "base KiB"; tr ' ' '\n' <<<"$bases" | grep . | stats | sed 's/ s / KiB /'
    printf '  %-12s ' wall; tr ' ' '\n' <<<"$seconds" | grep . | stats
    rm -rf "$d"
done
