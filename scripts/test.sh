#!/bin/sh
# The test command: installs what is missing, then builds and tests the
# native tree, the sanitizer tree and the win32 tree (its tests under Wine).
set -eu
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
jobs="$(nproc)"
for preset in native native-sanitize win32; do
    scripts/build-quietly.sh "$preset" "$jobs"
    echo "== $preset: test"
    ctest --preset "$preset" -j "$jobs"
done
cmake --install build/win32 --prefix dist >/dev/null
echo "== release: two runs give the same bytes; every module validated from the bundle under Wine"
tests/release/check_release.sh --junit build/win32/validate-junit.xml
echo "== fuzz: every module for 10 s"
scripts/fuzz-modules.sh 10
echo "== all tests passed"
