#!/usr/bin/env bash
# Installs the Debian packages the program needs: "run" for building and running it, "test"
# for the whole test run as well. Installs only what is missing.
set -euo pipefail
purpose="${1:-run}"

packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libxkbcommon-dev libxcb1-dev
          qt6-qpa-plugins fonts-liberation libglib2.0-dev libyaml-cpp-dev libarchive-dev
          libssl-dev)
if [ "$purpose" = test ]; then
    packages+=(xvfb openbox x11-utils xdotool imagemagick dbus at-spi2-core python3 python3-gi
               gir1.2-atspi-2.0 python3-xlib wine wine64 fd-find clang libclang-rt-14-dev
               gcc-mingw-w64-x86-64-win32 desktop-file-utils appstream dpkg-dev man-db
               shared-mime-info libarchive-tools)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
