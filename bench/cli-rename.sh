#!/usr/bin/env bash
# Renaming with quillet-cli -x against a bare renameat2 loop, perl rename and mmv, and planning
# a large directory against ls -f | sort -f. Interleaved rounds, fresh files for every run.
#
#   bench/cli-rename.sh [BUILD_DIR]        (default: build)
#   ROUNDS=5 SIZES="10000 100000" PLAN_SIZE=300000 WORK=/path/on/disk bench/cli-rename.sh
#   TOOLS="bare quillet old" OTHER_CLIS="old=/path/to/another/quillet-cli" bench/cli-rename.sh
#   taskset -c 0,1 bench/cli-rename.sh     (two cores)
# PLAN_SIZE=0 leaves out the plan and --help timings.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
cli="$build/cli/quillet-cli"
[ -x "$cli" ] || { echo "no $cli; build first" >&2; exit 1; }
rounds=${ROUNDS:-5}
sizes=${SIZES:-"10000 100000"}
plan_size=${PLAN_SIZE:-300000}
work=${WORK:-$build/bench-cli}
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
# The runs' journal and every other folder go with the work files, not into the user's own.
. "$here/cli/home.sh"
bench_home "$work"

helper="$work/renamehelper"
"${CXX:-g++}" -O2 -std=c++17 -o "$helper" "$here/cli/renamehelper.cpp"

. "$here/cli/stats.sh"

check() { # every file renamed, none left
    local left renamed
    left=$(find "$1" -maxdepth 1 -name 'file-*' | wc -l)
    renamed=$(find "$1" -maxdepth 1 -name 'FILE-*.DAT' | wc -l)
    [ "$left" -eq 0 ] && [ "$renamed" -eq "$2" ] || { echo "$3 left $left, renamed $renamed" >&2; exit 1; }
}

read -r -a tools <<<"${TOOLS:-bare quillet perl mmv}"
declare -A others=() # name -> another quillet-cli to compare
for o in ${OTHER_CLIS:-}; do others[${o%%=*}]=${o#*=}; done
run_tool() { # tool dir n -> seconds cpu-seconds
    local d=$2 n=$3
    case $1 in
    bare) "$helper" run "$helper" rename "$d" "$n" ;;
    quillet) "$helper" run "$cli" -x au "$d" ;;
    perl) (cd "$d" && "$helper" run bash -c "printf '%s\0' file-* | rename -0 'y/a-z/A-Z/'") ;;
    mmv) (cd "$d" && "$helper" run mmv 'file-*.dat' 'FILE-#1.DAT') ;;
    *) "$helper" run "${others[$1]}" -x au "$d" ;;
    esac | awk '{print $1, $3}'
}

for n in $sizes; do
    declare -A times=() cpus=()
    for ((r = 0; r < rounds; r++)); do
        for ((k = 0; k < ${#tools[@]}; k++)); do
            # rotate the order each round so that no tool always runs after the same one
            t=${tools[$(((k + r) % ${#tools[@]}))]}
            d="$work/$t"
            rm -rf "$d" && mkdir "$d"
            "$helper" create "$d" "$n"
            sync -f "$d"
            read -r s c < <(run_tool "$t" "$d" "$n")
            check "$d" "$n" "$t"
            times[$t]+="$s "
            cpus[$t]+="$c "
            rm -rf "$d"
        done
    done
    echo "== rename $n files"
    for t in "${tools[@]}"; do report "$t" "${times[$t]}" "${cpus[$t]}"; done
    unset times cpus
done

[ "$plan_size" -gt 0 ] || exit 0
echo "== plan $plan_size entries: quillet-cli --print0 'B*' vs ls -f | sort -f"
d="$work/plan"
mkdir "$d"
"$helper" create "$d" "$plan_size"
mkdir "$work/empty"
q="" l=""
qmem="" emem=""
for ((r = 0; r < rounds; r++)); do
    read -r s m _ < <("$helper" run "$cli" --print0 'B*' "$d")
    q+="$s " qmem+="$m "
    read -r s _ < <("$helper" run bash -c "ls -f '$d' | sort -f")
    l+="$s "
    read -r _ m _ < <("$helper" run "$cli" --print0 'B*' "$work/empty")
    emem+="$m "
done
printf '  %-8s ' quillet; tr ' ' '\n' <<<"$q" | grep . | stats
printf '  %-8s ' ls-sort; tr ' ' '\n' <<<"$l" | grep . | stats
qm=$(tr ' ' '\n' <<<"$qmem" | grep . | sort -n | head -1)
em=$(tr ' ' '\n' <<<"$emem" | grep . | sort -n | head -1)
echo "  peak RSS: $qm KiB with $plan_size entries, $em KiB on an empty directory:" \
    "$(( (qm - em) * 1024 / plan_size )) bytes per entry"

echo "== quillet-cli --help"
h=""
for ((r = 0; r < 30; r++)); do
    read -r s _ < <("$helper" run "$cli" --help)
    h+="$s "
done
printf '  %-8s ' help; tr ' ' '\n' <<<"$h" | grep . | stats
