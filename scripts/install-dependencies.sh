#!/bin/sh
# Installs what the builds and tests need on Debian: the MinGW-w64 i686
# toolchain, Wine with its 32-bit part, the libraries and the fonts, Chromium
# for the browser tests; then fetches what is taken from source
# (scripts/fetch-sources.sh). Safe to run again: it installs only what is missing.
set -eu

packages="cmake ninja-build g++ python3 file git binutils
g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386
libgtest-dev libcairo2-dev libpixman-1-dev libfreetype-dev libpng-dev
libimagequant-dev pkgconf libstb-dev zlib1g-dev libz-mingw-w64-dev libxxhash-dev nlohmann-json3-dev libcli11-dev fonts-liberation fonts-dejavu-core
clang
chromium dpkg-dev"
# Node.js with npm, unless one is installed already (perhaps not Debian's).
command -v npm >/dev/null 2>&1 || packages="$packages nodejs npm"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

updated=""
install_missing() {
    missing=""
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
    done
    [ -n "$missing" ] || return 0
    echo "dependencies: installing$missing"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        as_root dpkg --add-architecture i386
    fi
    if [ -z "$updated" ]; then
        as_root apt-get update -qq
        updated=yes
    fi
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

install_missing $packages
# The fuzzer's runtime of the clang just installed, whichever version the
# system's default clang is.
clang_major="$(clang -dumpversion | cut -d. -f1)"
install_missing "libclang-rt-$clang_major-dev"
[ -n "$updated" ] || echo "dependencies: all present"
"$(dirname "$0")/fetch-sources.sh"
