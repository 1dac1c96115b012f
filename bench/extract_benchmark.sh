#!/bin/bash
# Extraction benchmark. Packs two members with lh1pack, a text and a binary,
# each in an archive of its own, and prints for each:
#   - instructions per output byte of the whole `kavrel -x` process
#     (callgrind, where valgrind is installed);
#   - wall-clock MB/s of `kavrel -x` and of `kavrel -p >/dev/null` (best of
#     5 runs), -p against -x, and the time of `cat` writing the same bytes
#     to a file, the floor of writing them;
#   - the peak resident memory of `kavrel -x` (where GNU time is installed).
# Every extracted file is compared with its original.
#
# usage: bench/extract_benchmark.sh [BUILD_DIR]   (default: build)
#
# The corpus comes from files every Debian machine has: the first 4 MB of the
# files under /usr/include, concatenated in sorted order, and the first 3 MB
# of a large program under /usr/bin. It is rebuilt in bench/work/ on every
# run. The benchmark is not part of the test suite.

set -u

. "$(dirname "$0")/built_tools.sh" "$@"

work=$repo/bench/work
rm -rf "$work"
mkdir -p "$work/corpus"
cd "$work/corpus" || exit 2

# Seconds since the epoch with nanoseconds, for differences.
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
# The smaller of two numbers.
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

echo "== corpus"
# head closes the pipe after 4 MB; the early end of find and cat is expected.
find /usr/include -type f -print0 | LC_ALL=C sort -z | xargs -0 cat 2>/dev/null | head -c $((4 * 1024 * 1024)) > TEXT.TXT
binary_source=
for candidate in /usr/bin/cmake /usr/bin/gdb /usr/bin/perl /usr/bin/python3 /usr/bin/bash; do
    if [ -f "$candidate" ]; then
        binary_source=$candidate
        break
    fi
done
[ -n "$binary_source" ] || { echo "no binary found under /usr/bin" >&2; exit 2; }
head -c $((3 * 1024 * 1024)) "$binary_source" > BINARY.BIN
printf "  %-12s %10d bytes  (/usr/include, sorted)\n" TEXT.TXT "$(wc -c < TEXT.TXT)"
printf "  %-12s %10d bytes  (%s)\n" BINARY.BIN "$(wc -c < BINARY.BIN)" "$binary_source"

# The cost of starting the process at all (loading it and its libraries),
# from a run that finds no archive: the figures below include it once.
best_start=
for run in 1 2 3 4 5; do
    start=$(now)
    "$kavrel" -x "$work/NO-SUCH" > /dev/null 2>&1
    end=$(now)
    best_start=$(least "$(elapsed "$start" "$end")" "$best_start")
done
start_instructions=0
if command -v valgrind > /dev/null; then
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.start" \
        "$kavrel" -x "$work/NO-SUCH" > /dev/null 2> "$work/callgrind.log"
    start_instructions=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/callgrind.start")
fi
echo "== start-up: $best_start s, $start_instructions instructions (a run that finds no archive)"

for member in TEXT.TXT BINARY.BIN; do
    cd "$work/corpus" || exit 2
    archive=$work/${member%.*}.LZH
    "$lh1pack" "$archive" "$member" > /dev/null || { echo "lh1pack failed on $member" >&2; exit 1; }
    bytes=$(wc -c < "$member")
    echo "== $member: $bytes bytes, packed into $(wc -c < "$archive") bytes"
    out=$work/out
    best_x= best_p= best_cat=
    for run in 1 2 3 4 5; do
        rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 2
        start=$(now)
        "$kavrel" -x "$archive" > /dev/null 2> "$work/extract.err"
        status=$?
        end=$(now)
        [ "$status" -eq 0 ] || { echo "  kavrel -x exited with status $status" >&2; exit 1; }
        cmp "$work/corpus/$member" "$out/$member" || { echo "  $member differs from the original" >&2; exit 1; }
        best_x=$(least "$(elapsed "$start" "$end")" "$best_x")

        start=$(now)
        "$kavrel" -p "$archive" > /dev/null
        end=$(now)
        best_p=$(least "$(elapsed "$start" "$end")" "$best_p")

        rm -f "$out/$member"
        start=$(now)
        cat "$work/corpus/$member" > "$out/$member"
        end=$(now)
        best_cat=$(least "$(elapsed "$start" "$end")" "$best_cat")
    done
    awk -v n="$bytes" -v x="$best_x" -v p="$best_p" -v c="$best_cat" 'BEGIN {
        printf "  kavrel -x            %.4f s  %7.1f MB/s  (1 MB = 10^6 bytes, best of 5)\n", x, n / x / 1e6
        printf "  kavrel -p >/dev/null %.4f s  %7.1f MB/s  (%+.1f%% against -x)\n", p, n / p / 1e6, 100 * (p - x) / x
        printf "  cat > file           %.4f s  %7.1f MB/s  (-x takes %.1f times as long)\n", c, n / c / 1e6, x / c }'

    if [ -x /usr/bin/time ]; then
        rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 2
        /usr/bin/time -f "%M" -o "$work/rss" "$kavrel" -x "$archive" > /dev/null
        echo "  peak resident memory $(cat "$work/rss") KiB"
    else
        echo "  peak resident memory: GNU time is not installed; skipped"
    fi

    if command -v valgrind > /dev/null; then
        rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 2
        valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
            "$kavrel" -x "$archive" > /dev/null 2> "$work/callgrind.log"
        status=$?
        [ "$status" -eq 0 ] || { echo "  kavrel -x under valgrind exited with status $status" >&2; exit 1; }
        cmp "$work/corpus/$member" "$out/$member" || { echo "  callgrind run: $member differs" >&2; exit 1; }
        instructions=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/callgrind.out")
        awk -v i="$instructions" -v n="$bytes" -v s="$start_instructions" 'BEGIN {
            printf "  %.0f instructions (whole process), %.1f per output byte (%.1f without the start-up)\n",
                i, i / n, (i - s) / n }'
        valgrind --tool=callgrind --callgrind-out-file="$work/callgrind-p.out" \
            "$kavrel" -p "$archive" > /dev/null 2> "$work/callgrind.log"
        typed=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/callgrind-p.out")
        awk -v p="$typed" -v x="$instructions" 'BEGIN {
            printf "  kavrel -p >/dev/null: %.0f instructions, %+.1f%% against -x\n", p, 100 * (p - x) / x }'
    else
        echo "  instructions: valgrind is not installed; skipped"
    fi
done
