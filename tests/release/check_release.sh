#!/bin/sh
# The release, checked as its users get it:
# 1. two runs of scripts/release.sh give the same bytes, every zip entry in
#    name order and stamped with the last commit's time;
# 2. both zips unpack whole (their SHA256SUMS hold), hold what they should,
#    and the bench program needs no DLL beyond Windows' own;
# 3. the unpacked bench validates every unpacked module (the pattern *.gau
#    expanded by the program, as on Windows), draws panel.cfg.sample into the
#    very picture the bundle carries, and draws its built-in panel the same;
# 4. INSTALL.txt gives each module the versions its version resource holds;
# 5. nothing in either zip holds the path of the checkout it was built in.
# Run from scripts/test.sh after the win32 tree is built; the trees are reused.
#
# usage: tests/release/check_release.sh [--junit FILE]   (the validator's report)
set -eu
junit=""
if [ $# -eq 2 ] && [ "$1" = --junit ]; then
    junit="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
elif [ $# -ne 0 ]; then
    echo "usage: tests/release/check_release.sh [--junit FILE]" >&2
    exit 2
fi
cd "$(dirname "$0")/../.."
scratch=build/release-check
version="$(cat release/VERSION)"
bundle_zip="zel-gauges-$version.zip"
bench_zip="gauge-bench-$version-win32.zip"
fail() {
    echo "release check: $*" >&2
    exit 1
}
rm -rf "$scratch"
mkdir -p "$scratch"

echo "-- two runs of scripts/release.sh"
scripts/release.sh --allow-dirty --out "$scratch/first" >"$scratch/first.log" 2>&1 || { cat "$scratch/first.log"; fail "the first run failed"; }
scripts/release.sh --allow-dirty --out "$scratch/second" >"$scratch/second.log" 2>&1 || { cat "$scratch/second.log"; fail "the second run failed"; }
for name in "$bundle_zip" "$bench_zip" SHA256SUMS; do
    cmp "$scratch/first/$name" "$scratch/second/$name" || fail "$name differs between two runs on one commit"
done
commit_time="$(git log -1 --format=%ct)"
python3 - "$scratch/first/$bundle_zip" "$scratch/first/$bench_zip" "$commit_time" <<'EOF' || fail "the zips' entries are not in order or not stamped with the commit's time"
import sys, time, zipfile
stamp = time.gmtime(max(int(sys.argv[3]), 315532800))
# The zip clock counts two-second steps.
expected = stamp[:5] + (stamp[5] - stamp[5] % 2,)
for archive in sys.argv[1:3]:
    entries = zipfile.ZipFile(archive).infolist()
    names = [entry.filename for entry in entries]
    if names != sorted(names, key=lambda name: name.encode()):
        sys.exit("%s: entries out of order: %s" % (archive, names))
    for entry in entries:
        if entry.date_time != expected:
            sys.exit("%s: %s is stamped %s, expected %s" % (archive, entry.filename, entry.date_time, expected))
EOF

echo "-- unpacking"
unpacked="$scratch/unpacked"
mkdir -p "$unpacked"
(cd "$scratch/first" && sha256sum --check --quiet --strict SHA256SUMS) || fail "dist SHA256SUMS does not hold"
python3 -m zipfile -e "$scratch/first/$bundle_zip" "$unpacked"
python3 -m zipfile -e "$scratch/first/$bench_zip" "$unpacked"
bundle="$(pwd)/$unpacked/zel-gauges-$version"
bench="$(pwd)/$unpacked/gauge-bench-$version-win32"
(cd "$bundle" && sha256sum --check --quiet --strict SHA256SUMS) || fail "the bundle's SHA256SUMS does not hold"
manifest=build/win32/release/manifest.json
modules="$(python3 -c 'import json, sys; print(" ".join(sorted(m["name"] for m in json.load(open(sys.argv[1]))["modules"])))' "$manifest")"
launcher="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["launcher"])' "$manifest")"
expected_bundle="$(for name in $modules; do echo "$name.gau"; done; printf '%s\n' CHANGES.txt INSTALL.txt SHA256SUMS panel.cfg.sample panel.png)"
[ "$(ls "$bundle" | LC_ALL=C sort)" = "$(echo "$expected_bundle" | LC_ALL=C sort)" ] || fail "the bundle holds $(ls "$bundle" | tr '\n' ' '), expected $(echo "$expected_bundle" | tr '\n' ' ')"
[ "$(ls "$bench" | LC_ALL=C sort | tr '\n' ' ')" = "GaugeSound.dll README.txt gauge-bench.exe panel.cfg scenario.json " ] || fail "the bench zip holds $(ls "$bench" | tr '\n' ' ')"

echo "-- the bench program imports only Windows' own DLLs"
for program in gauge-bench.exe GaugeSound.dll; do
    imports="$(i686-w64-mingw32-objdump -p "$bench/$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)"
    for dll in $imports; do
        case "$dll" in
            kernel32.dll | msvcrt.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | ws2_32.dll) ;;
            *) fail "$program imports $dll, which Windows does not bring" ;;
        esac
    done
done

echo "-- nothing shipped names the tree it was built in"
# A path of the checkout inside a program would make the zips differ from
# one checkout folder to the next.
checkout="$(pwd)"
for file in "$bench"/* "$bundle"/*; do
    if grep -qaF "$checkout" "$file"; then
        fail "$(basename "$file") holds the build tree's path $checkout: $(strings -a "$file" | grep -F "$checkout" | head -n 1)"
    fi
done

echo "-- validating every module from the bundle with the bundled bench"
(cd "$bundle" && "$launcher" "$bench/gauge-bench.exe" validate ${junit:+--junit "$junit"} '*.gau') >"$scratch/validate.log" 2>&1 || { cat "$scratch/validate.log"; fail "a bundled module fails validation"; }
tail -n 1 "$scratch/validate.log"

echo "-- drawing panel.cfg.sample as INSTALL.txt says"
cp "$bundle/panel.cfg.sample" "$bundle/panel.cfg"
(cd "$bundle" && "$launcher" "$bench/gauge-bench.exe" render panel.cfg --gauges . --named collextive=1) >"$scratch/render.log" 2>&1 || { cat "$scratch/render.log"; fail "drawing the sample panel failed"; }
cmp "$bundle/out/render/Window00.png" "$bundle/panel.png" || fail "panel.cfg.sample drawn from the bundle is not panel.png"
(cd "$scratch" && "$launcher" "$bench/gauge-bench.exe" render --gauges "$bundle" --named collextive=1 --out default) >"$scratch/render.log" 2>&1 || { cat "$scratch/render.log"; fail "drawing the built-in panel failed"; }
cmp "$scratch/default/Window00.png" "$bundle/panel.png" || fail "panel.cfg.sample does not place the gauges as the built-in panel does"

echo "-- INSTALL.txt against the modules' version resources"
for name in $modules; do
    listed="$(tr -d '\r' <"$bundle/INSTALL.txt" | awk -v file="$name.gau" '$1 == file { print $NF; exit }')"
    resource="$(strings -n 2 -a -el "$bundle/$name.gau" | grep -A1 -x FileVersion | tail -n 1)"
    product="$(strings -n 2 -a -el "$bundle/$name.gau" | grep -A1 -x ProductVersion | tail -n 1)"
    [ -n "$listed" ] && [ "$listed" = "$resource" ] || fail "INSTALL.txt lists $name.gau as version '$listed', its version resource says '$resource'"
    tr -d '\r' <"$bundle/INSTALL.txt" | tr '\n' ' ' | grep -q "the product version $product\." || fail "INSTALL.txt does not give $name.gau's product version $product"
done
rm -rf "$scratch"
echo "-- release checked: $bundle_zip and $bench_zip"
