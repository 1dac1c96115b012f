#!/bin/bash
# Header search benchmark: what the search for an archive inside another
# file costs when the file holds none. Prints the instructions (callgrind)
# and the wall time of a run of `kavrel -m` over files of 512 KiB
# with no header in them: compressed bytes (a "-" every 256 bytes or so),
# bytes that are all "-", and a level-0 header that does not hold every 21
# bytes (each read whole), against the same over the sample archive, whose
# first header holds and which is never searched. Valgrind must be installed.
#
# usage: bench/header_search_benchmark.sh [BUILD_DIR]
#
# The files are rebuilt in bench/work-search/ on every run. The benchmark
# is not part of the test suite.

set -u

. "$(dirname "$0")/built_tools.sh" "$@"
command -v valgrind > /dev/null || { echo "valgrind is not installed" >&2; exit 2; }

work=$repo/bench/work-search
rm -rf "$work"
mkdir -p "$work" || exit 2
size=524288
seq 1 2000000 | gzip -n -1 | head -c $size > "$work/COMPRESSED.EXE"
head -c $size /dev/zero | tr '\0' '-' > "$work/DASHES.EXE"
# Every 21 bytes a level-0 header as far as its first 21 bytes tell: a
# size byte of 40, a checksum that does not hold, "-lh5-", level 0; each
# is read whole and its checksum summed. The unit is doubled up to 672 KiB.
printf '\050x-lh5-aaaaaaaaaaaaa\000' > "$work/unit"
for round in $(seq 1 15); do cat "$work/unit" "$work/unit" > "$work/units" && mv "$work/units" "$work/unit"; done
head -c $size "$work/unit" > "$work/NAMES.EXE"
cp "$repo/samples/SAMPLE.LZH" "$work/SAMPLE.LZH"

instructions() {
    local out=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file="$out" "$@" > /dev/null 2> "$out.log"
    awk '/^(summary|totals):/ { print $2; exit }' "$out"
}

# The wall time of one run, in milliseconds: the mean of 50 runs, from the
# shell's own clock (no process of its own in the loop), in each of 5
# rounds; the median round.
run_ms() {
    local TIMEFORMAT=%R
    for round in 1 2 3 4 5; do
        { time (for i in $(seq 50); do "$@" > /dev/null 2>&1; done); } 2>&1
    done | sort -n | awk '{ t[NR] = $1 } END { printf "%.2f", t[3] * 1000 / 50 }'
}

echo "== kavrel -m over a file of 512 KiB with no header, and over the sample archive"
for file in SAMPLE.LZH COMPRESSED.EXE DASHES.EXE NAMES.EXE; do
    count=$(cd "$work" && instructions "$work/callgrind.$file" "$kavrel" -m "$file")
    ms=$(cd "$work" && run_ms "$kavrel" -m "$file")
    first=$(cd "$work" && "$kavrel" -m "$file" 2>&1 | head -c 60 | tr -c '[:print:]' '.')
    printf "  %-15s %12s instructions  %7s ms  (%s)\n" "$file" "$count" "$ms" "$first"
done
