#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then names the test programs
# that skipped cases, which ctest counts as passed.
# Extra arguments go to CMake's configure step (for example -DQUILLET_SANITIZE=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh "$@"
export QT_QPA_PLATFORM=offscreen
status=0
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)" || status=$?
scripts/skipped-tests.sh "${BUILD_DIR:-build}"
exit "$status"
