#!/bin/sh
# The main job: installs what is missing, builds every module and leaves the
# fourteen .gau files in dist/gauges/ and the bench in dist/bench/, then
# flies the bench's default scenario and leaves its report in out/report/,
# and packs the release into dist/release/ (scripts/release.sh).
set -eu
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
jobs="$(nproc)"
scripts/build-quietly.sh native "$jobs"
scripts/build-quietly.sh win32 "$jobs"
cmake --install build/win32 --prefix dist >/dev/null
echo "modules in dist/gauges/:"
ls dist/gauges
echo "flying the default scenario: dist/bench/gauge-bench run --force"
# The report of the previous main job is replaced while it holds only what the bench wrote; --force
# replaces one of an earlier bench too, whose marker lists no files (a folder with anything else is refused).
dist/bench/gauge-bench run --force
echo "the release: scripts/release.sh"
scripts/release.sh --allow-dirty
echo "open out/report/index.html in a browser"
