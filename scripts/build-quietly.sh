#!/bin/sh
# Configures and builds one preset, keeping its output in build/<preset>.log
# and showing it only when something fails, so that a good build is one line.
# usage: scripts/build-quietly.sh PRESET JOBS
set -eu
cd "$(dirname "$0")/.."
preset="$1"
jobs="$2"
mkdir -p build
log="build/$preset.log"
if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j "$jobs"; } >"$log" 2>&1; then
    cat "$log"
    echo "== $preset: the build failed; its whole output is in $log" >&2
    exit 1
fi
echo "== $preset: built (output in $log)"
