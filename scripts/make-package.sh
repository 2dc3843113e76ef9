#!/bin/sh
# Builds the Debian package zorvel_<version>_amd64.deb from a release build
# (preset "package": no tests) and checks it: contents, desktop entry,
# metainfo and, where lintian is installed, lintian's errors.
# Usage: scripts/make-package.sh [OUTDIR]   (default: build/package)
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset package
cmake --build --preset package
out=${1:-build/package}
mkdir -p "$out"
(cd build/package && cpack -G DEB -B "$(cd - >/dev/null && cd "$out" && pwd)")
deb=$(ls -t "$out"/zorvel_*_amd64.deb | head -n 1)
./scripts/check-package.sh "$deb"
echo "$deb"
