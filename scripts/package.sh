#!/usr/bin/env bash
# Installs what is missing, builds the program and makes the Debian package
# build/quillet_<version>_<arch>.deb (BUILD_DIR picks the build directory).
# Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh "$@"
build_dir=${BUILD_DIR:-build}
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$build_dir"
