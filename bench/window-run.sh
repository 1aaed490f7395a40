#!/usr/bin/env bash
# The window's Rename! run against the bare renameat2 loop, on all cores and on two.
#
#   bench/window-run.sh [BUILD_DIR]                 (default: build)
#   ROUNDS=7 SIZES="10000 100000" WORK=/var/tmp bench/window-run.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
bench="$build/bench/bench_windowrun"
[ -x "$bench" ] || { echo "no $bench; build first" >&2; exit 1; }
rounds=${ROUNDS:-5}
read -r -a sizes <<<"${SIZES:-10000 100000}"
export QUILLET_BENCH_WORK=${WORK:-$build} QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 NO_COLOR=1

echo "### all cores ($(nproc))"
"$bench" "$rounds" "${sizes[@]}"
echo "### two cores (taskset -c 0,1)"
taskset -c 0,1 "$bench" "$rounds" "${sizes[@]}"
