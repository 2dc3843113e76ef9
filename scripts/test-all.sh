#!/bin/sh
# Installs what is missing, builds, and runs every test: the normal build with
# warnings as errors, then the same suite under ASan + UBSan.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset ci
cmake --build --preset ci
ctest --preset ci
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
