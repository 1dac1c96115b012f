#!/bin/bash
# The static-Huffman decoder's own cost: instructions per output byte of
# decoding the -lh4- to -lh7- members of level-0 archives from memory, with
# the CRC folded over each block as extraction does, by blocks and by bytes.
# Each figure is the difference between callgrind runs of 11 and 1 rounds,
# so that neither the start of the process nor reading the archive counts.
#
# usage: bench/static_huffman_bench.sh [BUILD_DIR] [ARCHIVE...]
#   (default: build, and the fixtures tests/fixtures/lzh/4-0.lzh to 7-0.lzh)

set -u
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
shift || true
bench=$build/static_huffman_bench
[ -x "$bench" ] || { echo "not built: $bench" >&2; exit 2; }
command -v valgrind > /dev/null || { echo "valgrind is not installed" >&2; exit 2; }
archives=("$@")
[ ${#archives[@]} -gt 0 ] || archives=("$repo"/tests/fixtures/lzh/[4-7]-0.lzh)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$work/out" "$bench" "$@" > "$work/stdout" 2> "$work/log" ||
        { echo "failed: $bench $*" >&2; cat "$work/stdout" >&2; exit 1; }
    awk '/^(summary|totals):/ { print $2; exit }' "$work/out"
}

for archive in "${archives[@]}"; do
    for index in 0 1 2 3 4 5 6 7; do
        "$bench" "$archive" 1 blocks "$index" > /dev/null 2>&1 || break
        for mode in blocks by-bytes; do
            one=$(instructions "$archive" 1 "$mode" "$index")
            eleven=$(instructions "$archive" 11 "$mode" "$index")
            bytes=$(awk '{ print $1 / 11 }' "$work/stdout")
            awk -v a="$one" -v b="$eleven" -v n="$bytes" -v name="$(basename "$archive")" -v i="$index" \
                -v mode="$mode" 'BEGIN {
                printf "%-10s member %d  %-9s %9d bytes  %6.2f instructions per byte\n", name, i, mode, n,
                    (b - a) / (10 * n) }'
        done
    done
done
