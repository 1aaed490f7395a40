#!/usr/bin/env bash
# skipped-tests.sh [BUILD_DIR]: one line for each test program of the build directory's last
# ctest run that skipped cases, with how many and the first reason. ctest counts such a program
# as passed; this makes the skip seen.
set -euo pipefail
log=${1:-build}/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
function report() {
    if (program != "" && skipped > 0)
        printf "Skipped: %s: %d of %d cases (%s)\n", program, skipped, total, reason
    program = ""; skipped = 0; total = 0; reason = ""
}
/^[0-9]+\/[0-9]+ Test: / { report(); program = $3; next }
# GoogleTest: "file:line: Skipped", the reason on the next line, then "[  SKIPPED ] Case (N ms)".
/: Skipped$/ { if ((getline line) > 0 && reason == "") reason = line; next }
/^\[  SKIPPED \] .* \([0-9]+ ms\)$/ { skipped++; next }
/^\[==========\] [0-9]+ tests? from .* ran\./ { total = $2; next }
# Qt Test: "SKIP   : Class::function(tag) reason".
/^SKIP   : / {
    skipped++
    if (reason == "") { reason = $0; sub(/^SKIP   : [^ (]+\([^)]*\) ?/, "", reason) }
    next
}
/^Totals: [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped/ { total = $2 + $4 + $6; next }
END { report() }
' "$log"
