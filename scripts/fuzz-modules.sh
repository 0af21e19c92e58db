#!/bin/bash
# Fuzzes every module for a bounded time: builds the fuzz tree (clang,
# libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer), then runs the
# module fuzz target on each module, the PE reader's target on the win32
# modules in dist/gauges/ and the bitmap reader's target on the bitmaps the
# native tree (GAUGE_ART_TREE, build/native by default) drew for the modules,
# both as files and as the resources the modules carry. Each target runs for
# the full time on a core of its own, as many at once as there are cores.
# Fails when any target finds a fault, whose input is kept in
# <tree>/fuzz-findings/.
#
# usage: scripts/fuzz-modules.sh [SECONDS_PER_TARGET] [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-20}"
tree="${2:-build/fuzz}"
jobs="$(nproc)"
cmake --preset fuzz -B "$tree" >/dev/null
cmake --build "$tree" -j "$jobs" --target module_fuzz pe_reader_fuzz dib_reader_fuzz
mkdir -p "$tree/fuzz-findings" "$tree/fuzz-corpus"
# The module target works in a scratch directory of its own: absolute paths.
tree="$(cd "$tree" && pwd)"
dist="$(pwd)/dist/gauges"
art="${GAUGE_ART_TREE:-build/native}"
findings="$tree/fuzz-findings"
rm -f "$findings"/*.failed

# One target for the whole time: its log in fuzz-findings/NAME.log, and
# NAME.failed beside it when it found a fault.
fuzz_target() {
    local name="$1"
    shift
    if "$@" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$findings/$name-" \
        2>"$findings/$name.log"; then
        local units
        units="$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$findings/$name.log" | grep -Eo '[0-9]+$' || echo '?')"
        echo "== fuzz $name for ${seconds}s: $units inputs, nothing found"
    else
        touch "$findings/$name.failed"
        echo "== fuzz $name for ${seconds}s: found a fault"
    fi
}

# Starts a target once a core is free.
running=0
start() {
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    fuzz_target "$@" &
    running=$((running + 1))
}

fuzz_module() {
    local module="$1" name="$2"
    shift 2
    # The target's working folder, removed here however the run ends.
    local scratch="$tree/fuzz-scratch/$name"
    rm -rf "$scratch"
    mkdir -p "$scratch"
    GAUGE_FUZZ_SCRATCH="$scratch" GAUGE_FUZZ_MODULE="$module" "$tree/validator/fuzz/module_fuzz" -rss_limit_mb=4096 "$@"
    local status=$?
    rm -rf "$scratch"
    return $status
}

for module in "$tree"/gauges/*.gau; do
    name="$(basename "$module" .gau)"
    mkdir -p "$tree/fuzz-corpus/$name"
    start "$name" fuzz_module "$module" "$name" "$tree/fuzz-corpus/$name"
done

mkdir -p "$tree/fuzz-corpus/pe_reader"
cp "$dist"/*.gau "$tree/fuzz-corpus/pe_reader/" 2>/dev/null || true
start pe_reader "$tree/validator/fuzz/pe_reader_fuzz" "$tree/fuzz-corpus/pe_reader"

# The small bitmaps of the modules are seeds enough (each depth and layout):
# large ones would only slow every run down.
mkdir -p "$tree/fuzz-corpus/dib_reader"
if [ -d "$art/instruments" ]; then
    find "$art/instruments" -name '*.bmp' -size -16k | while read -r bitmap; do
        seed="$tree/fuzz-corpus/dib_reader/$(echo "$bitmap" | tr '/' '_')"
        cp "$bitmap" "$seed"
        # A module's resource is the bitmap without its 14-byte file header.
        tail -c +15 "$bitmap" >"$seed.resource"
    done
fi
start dib_reader "$tree/validator/fuzz/dib_reader_fuzz" -max_len=16384 "$tree/fuzz-corpus/dib_reader"
wait

failed=0
for mark in "$findings"/*.failed; do
    [ -e "$mark" ] || continue
    name="$(basename "$mark" .failed)"
    tail -n 60 "$findings/$name.log"
    echo "fuzzing $name found a fault; its input is in $findings/"
    failed=1
done
[ "$failed" -eq 0 ] || exit 1
echo "== fuzzing found nothing"
