#!/bin/bash
# Extraction benchmark: packs a corpus with lh1pack, extracts it with
# kavrel -x, checks every file with cmp and prints packing time and ratio,
# extraction throughput (best of 3 runs) and, where valgrind is installed,
# instructions per output byte of the whole extraction process.
#
# usage: bench/extract_benchmark.sh [BUILD_DIR]   (default: build)
#
# The corpus comes from files every Debian machine has: the first 16 MB of
# the files under /usr/include, concatenated in sorted order, and the first
# 4 MB of a large program under /usr/bin. It is rebuilt in bench/work/ on
# every run.

set -u

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
if [ ! -d "$build" ] && [ -d "$repo/$build" ]; then
    build=$repo/$build
fi
build=$(cd "$build" 2>/dev/null && pwd) || { echo "no build directory: ${1:-build}" >&2; exit 2; }
lh1pack=$build/lh1pack
kavrel=$build/kavrel
for tool in "$lh1pack" "$kavrel"; do
    [ -x "$tool" ] || { echo "not built: $tool" >&2; exit 2; }
done

work=$repo/bench/work
rm -rf "$work"
mkdir -p "$work/corpus"
cd "$work/corpus" || exit 2

# Seconds since the epoch with nanoseconds, for differences.
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

echo "== corpus"
# head closes the pipe after 16 MB; the early end of find and cat is expected.
find /usr/include -type f -print0 | LC_ALL=C sort -z | xargs -0 cat 2>/dev/null | head -c $((16 * 1024 * 1024)) > include.txt
binary_source=
for candidate in /usr/bin/cmake /usr/bin/gdb /usr/bin/perl /usr/bin/python3 /usr/bin/bash; do
    if [ -f "$candidate" ]; then
        binary_source=$candidate
        break
    fi
done
[ -n "$binary_source" ] || { echo "no binary found under /usr/bin" >&2; exit 2; }
head -c $((4 * 1024 * 1024)) "$binary_source" > program.bin
files=(include.txt program.bin)
total_bytes=$(cat "${files[@]}" | wc -c)
printf "  %-12s %10d bytes  (/usr/include, sorted)\n" include.txt "$(wc -c < include.txt)"
printf "  %-12s %10d bytes  (%s)\n" program.bin "$(wc -c < program.bin)" "$binary_source"

echo "== packing"
start=$(now)
"$lh1pack" -v ../corpus.lzh "${files[@]}" > ../pack.log || { echo "lh1pack failed" >&2; exit 1; }
end=$(now)
pack_seconds=$(elapsed "$start" "$end")
archive_bytes=$(wc -c < ../corpus.lzh)
awk '{ printf "  %-12s %10d -> %10d bytes  %6s  %s\n", $1, $2, $3, $4, $5 }' ../pack.log
awk -v t="$total_bytes" -v a="$archive_bytes" -v s="$pack_seconds" 'BEGIN {
    printf "  archive      %10d -> %10d bytes  %5.1f%%\n", t, a, 100 * a / t
    printf "  packing time %.3f s  (%.2f MB/s of input)\n", s, (s > 0 ? t / s / 1e6 : 0) }'

echo "== extraction (kavrel -x, best of 3)"
best=
for run in 1 2 3; do
    out=$work/out$run
    mkdir -p "$out"
    cd "$out" || exit 2
    start=$(now)
    "$kavrel" -x ../corpus.lzh > ../extract$run.log 2>&1
    status=$?
    end=$(now)
    if [ "$status" -ne 0 ]; then
        echo "  run $run: kavrel -x exited with status $status (see bench/work/extract$run.log)" >&2
        exit 1
    fi
    for f in "${files[@]}"; do
        cmp "$work/corpus/$f" "$out/$f" || { echo "  run $run: $f differs from the original" >&2; exit 1; }
    done
    seconds=$(elapsed "$start" "$end")
    echo "  run $run: $seconds s, all files equal"
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
        best=$seconds
    fi
done
awk -v t="$total_bytes" -v s="$best" 'BEGIN {
    printf "  best %.3f s: %.1f MB/s of output (1 MB = 10^6 bytes)\n", s, (s > 0 ? t / s / 1e6 : 0) }'

echo "== instructions (callgrind)"
if command -v valgrind > /dev/null; then
    out=$work/out-callgrind
    mkdir -p "$out"
    cd "$out" || exit 2
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
        "$kavrel" -x ../corpus.lzh > ../extract-callgrind.log 2> ../callgrind.log
    status=$?
    [ "$status" -eq 0 ] || { echo "  kavrel -x under valgrind exited with status $status" >&2; exit 1; }
    for f in "${files[@]}"; do
        cmp "$work/corpus/$f" "$out/$f" || { echo "  callgrind run: $f differs from the original" >&2; exit 1; }
    done
    instructions=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/callgrind.out")
    awk -v i="$instructions" -v t="$total_bytes" 'BEGIN {
        printf "  %.0f instructions, %.1f per output byte\n", i, i / t }'
else
    echo "  valgrind is not installed; skipped"
fi
