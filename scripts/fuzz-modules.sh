#!/bin/sh
# Fuzzes every module for a bounded time: builds the fuzz tree (clang,
# libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer), then runs the
# module fuzz target on each module, the PE reader's target on the win32
# modules in dist/gauges/ and the bitmap reader's target on the bitmaps the
# native tree (GAUGE_ART_TREE, build/native by default) drew for the modules,
# both as files and as the resources the modules carry. Fails at the first
# finding, whose input is kept in <tree>/fuzz-findings/.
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
for module in "$tree"/gauges/*.gau; do
    name="$(basename "$module" .gau)"
    mkdir -p "$tree/fuzz-corpus/$name"
    echo "== fuzz $name for ${seconds}s"
    # The target's working folder, removed here however the run ends.
    scratch="$tree/fuzz-scratch/$name"
    rm -rf "$scratch"
    mkdir -p "$scratch"
    GAUGE_FUZZ_SCRATCH="$scratch" GAUGE_FUZZ_MODULE="$module" "$tree/validator/fuzz/module_fuzz" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$tree/fuzz-findings/$name-" "$tree/fuzz-corpus/$name" 2>"$tree/fuzz-findings/$name.log" ||
        { rm -rf "$scratch"; tail -n 60 "$tree/fuzz-findings/$name.log"; echo "fuzzing $name found a fault"; exit 1; }
    rm -rf "$scratch"
    grep -E 'stat::number_of_executed_units' "$tree/fuzz-findings/$name.log" || true
done
mkdir -p "$tree/fuzz-corpus/pe_reader"
cp "$dist"/*.gau "$tree/fuzz-corpus/pe_reader/" 2>/dev/null || true
echo "== fuzz the PE reader for ${seconds}s"
"$tree/validator/fuzz/pe_reader_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$tree/fuzz-findings/pe_reader-" "$tree/fuzz-corpus/pe_reader" 2>"$tree/fuzz-findings/pe_reader.log" ||
    { tail -n 60 "$tree/fuzz-findings/pe_reader.log"; echo "fuzzing the PE reader found a fault"; exit 1; }
grep -E 'stat::number_of_executed_units' "$tree/fuzz-findings/pe_reader.log" || true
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
echo "== fuzz the bitmap reader for ${seconds}s"
"$tree/validator/fuzz/dib_reader_fuzz" -max_total_time="$seconds" -timeout=10 -max_len=16384 -print_final_stats=1 \
    -artifact_prefix="$tree/fuzz-findings/dib_reader-" "$tree/fuzz-corpus/dib_reader" 2>"$tree/fuzz-findings/dib_reader.log" ||
    { tail -n 60 "$tree/fuzz-findings/dib_reader.log"; echo "fuzzing the bitmap reader found a fault"; exit 1; }
grep -E 'stat::number_of_executed_units' "$tree/fuzz-findings/dib_reader.log" || true
echo "== fuzzing found nothing"
