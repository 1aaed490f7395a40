#!/usr/bin/env bash
# Undoing a run with quillet-cli --undo -x against a bare renameat2 loop renaming the same files
# back. Each measurement starts alike: N fresh files renamed by quillet-cli -x with a journal of
# its own, then one of the two puts the names back. Interleaved rounds, the order rotated.
#
#   bench/cli-undo.sh [BUILD_DIR]                  (default: build)
#   ROUNDS=5 SIZES="10000 100000" WORK=/path/on/disk bench/cli-undo.sh
#   OTHER_CLIS="old=/path/to/another/quillet-cli" bench/cli-undo.sh
#   taskset -c 0,1 bench/cli-undo.sh               (two cores)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
cli="$build/cli/quillet-cli"
[ -x "$cli" ] || { echo "no $cli; build first" >&2; exit 1; }
rounds=${ROUNDS:-5}
sizes=${SIZES:-"10000 100000"}
work=${WORK:-$build/bench-undo}
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
# Nothing of the user's own: the journal and every other folder go with the work files.
. "$here/cli/home.sh"
bench_home "$work"
export LANG=C.UTF-8

helper="$work/renamehelper"
"${CXX:-g++}" -O2 -std=c++17 -o "$helper" "$here/cli/renamehelper.cpp"

. "$here/cli/stats.sh"

check() { # every file back under its old name
    local left back
    left=$(find "$1" -maxdepth 1 -name 'FILE-*' | wc -l)
    back=$(find "$1" -maxdepth 1 -name 'file-*.dat' | wc -l)
    [ "$left" -eq 0 ] && [ "$back" -eq "$2" ] || { echo "$3 left $left, back $back" >&2; exit 1; }
}

declare -A others=()
for o in ${OTHER_CLIS:-}; do others[${o%%=*}]=${o#*=}; done
tools=(bare quillet "${!others[@]}")
undo_with() { # tool -> the command that undoes
    case $1 in
    bare) echo "$helper" ;;
    quillet) echo "$cli" ;;
    *) echo "${others[$1]}" ;;
    esac
}

for n in $sizes; do
    declare -A times=() cpus=()
    for ((r = 0; r < rounds; r++)); do
        for ((k = 0; k < ${#tools[@]}; k++)); do
            t=${tools[$(((k + r) % ${#tools[@]}))]}
            d="$work/$t"
            export XDG_STATE_HOME="$work/state-$t"
            rm -rf "$d" "$XDG_STATE_HOME" && mkdir "$d"
            "$helper" create "$d" "$n"
            run_cli=$cli
            [ "$t" = bare ] || run_cli=$(undo_with "$t")
            "$run_cli" -x au "$d" >/dev/null
            sync -f "$d"
            if [ "$t" = bare ]; then
                read -r s _ c < <("$helper" run "$helper" unrename "$d" "$n")
            else
                read -r s _ c < <("$helper" run "$run_cli" --undo -x 2>/dev/null)
            fi
            check "$d" "$n" "$t"
            times[$t]+="$s " cpus[$t]+="$c "
            rm -rf "$d"
        done
    done
    echo "== undo $n renames"
    for t in "${tools[@]}"; do report "$t" "${times[$t]}" "${cpus[$t]}"; done
    unset times cpus
done
