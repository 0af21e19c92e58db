#!/bin/sh
# The release: builds the trees (or finds them built), then writes into
# dist/release/ (or DIR):
#   zel-gauges-<version>.zip           the fourteen modules, panel.cfg.sample,
#                                      INSTALL.txt, CHANGES.txt, SHA256SUMS,
#                                      panel.png
#   gauge-bench-<version>-win32.zip    the bench program for Windows with its
#                                      sound stand-in, default panel and
#                                      scenario, README.txt
#   SHA256SUMS                         of the two zips
# The version is the one line of release/VERSION. Two runs on one commit give
# the same bytes: every zip entry is stamped with SOURCE_DATE_EPOCH (the last
# commit's time unless it is set) and the modules are linked without time
# stamps. A tree with changes not committed is refused unless --allow-dirty;
# such a bundle says so at the end of its INSTALL.txt.
#
# usage: scripts/release.sh [--out DIR] [--allow-dirty]
set -eu
cd "$(dirname "$0")/.."
usage="usage: scripts/release.sh [--out DIR] [--allow-dirty]"
out=dist/release
allow_dirty=no
while [ $# -gt 0 ]; do
    case "$1" in
        --out)
            [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
            out="$2"
            shift 2 ;;
        --allow-dirty) allow_dirty=yes; shift ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
done
fail() {
    echo "release: $*" >&2
    exit 1
}

version="$(cat release/VERSION)"
case "$version" in
    "" | .* | *. | *..* | *[!0-9.]*) fail "release/VERSION: expected a version such as 1.0, found '$version'" ;;
esac
newest_entry="$(grep -m1 -x '[0-9][0-9.]*' release/CHANGES.txt || true)"
[ "$newest_entry" = "$version" ] || fail "release/CHANGES.txt: its newest entry is '$newest_entry', not $version"

commit="$(git rev-parse HEAD 2>/dev/null)" || fail "not a git checkout: a release names the commit it was built from"
if [ -n "$(git status --porcelain)" ]; then
    [ "$allow_dirty" = yes ] || fail "the tree has changes not committed (git status): commit them, or pass --allow-dirty for a trial bundle"
    built_from="Built from commit $commit with changes not committed."
else
    built_from="Built from commit $commit."
fi
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH

scripts/install-dependencies.sh
jobs="$(nproc)"
# Quietly, as the main job builds: a tree already built is one line.
for preset in native win32; do
    scripts/build-quietly.sh "$preset" "$jobs"
done
echo "== release: packing $version into $out/"
python3 release/make_release.py build/win32/release/manifest.json "$out" "$version" "$built_from"
