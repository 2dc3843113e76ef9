#!/bin/sh
# Installs the Debian 12 packages Zorvel needs to build, test and run.
# Installs only what is missing; runs apt-get update first when needed.
set -eu
PKGS="cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev libxcb1-dev \
libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libisal-dev python3 python3-numpy fonts-dejavu-core \
clang libclang-rt-14-dev poppler-utils xvfb xauth xdotool x11-xserver-utils x11-apps \
dpkg-dev fakeroot appstream desktop-file-utils lintian shared-mime-info man-db bash-completion"
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
