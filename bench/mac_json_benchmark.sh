#!/bin/bash
# Mac members in the JSON list: what looking into them costs. Packs an
# archive of 3,000 text members of 1 to 8 KB (-lh5-, level 2) with lzhpack,
# and a copy whose headers all name the Mac (system id "m", the header CRC
# then failing), so that the list decodes the first 128 bytes of every
# member; prints the instructions (callgrind) and the wall time of
# `kavrel --json` over each. Valgrind must be installed.
#
# usage: bench/mac_json_benchmark.sh [BUILD_DIR]
#
# The archives are rebuilt in bench/work-mac-json/ on every run. The
# benchmark is not part of the test suite.

set -u

. "$(dirname "$0")/built_tools.sh" "$@"
command -v valgrind > /dev/null || { echo "valgrind is not installed" >&2; exit 2; }

work=$repo/bench/work-mac-json
rm -rf "$work"
mkdir -p "$work/members" || exit 2
count=3000
for i in $(seq 1 $count); do
    lines=$((10 + i % 100))
    for line in $(seq 1 $lines); do echo "member $i line $line of a text that names its member"; done \
        > "$work/members/M$i.TXT"
done
(cd "$work" && "$lzhpack" -m lh5 -l 2 PLAIN.LZH members > /dev/null) || { echo "  lzhpack failed" >&2; exit 1; }
cp "$work/PLAIN.LZH" "$work/MAC.LZH"
# The system id of a level-2 header is its byte 23.
"$kavrel" --json "$work/PLAIN.LZH" | sed 's/.*"header_offset":\([0-9]*\).*/\1/' |
    while read -r offset; do
        printf 'm' | dd of="$work/MAC.LZH" bs=1 seek=$((offset + 23)) conv=notrunc status=none
    done

instructions() {
    local out=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file="$out" "$@" > /dev/null 2> "$out.log"
    awk '/^(summary|totals):/ { print $2; exit }' "$out"
}

run_ms() {
    local TIMEFORMAT=%R
    for round in 1 2 3 4 5; do
        { time (for i in 1 2 3 4 5 6 7 8 9 10; do "$@" > /dev/null 2>&1; done); } 2>&1
    done | sort -n | awk '{ t[NR] = $1 } END { printf "%.2f", t[3] * 1000 / 10 }'
}

echo "== kavrel --json over $count members, none and all written on a Mac"
for archive in PLAIN MAC; do
    lines=$("$kavrel" --json "$work/$archive.LZH" | grep -c '"os":"m"')
    count_i=$(instructions "$work/callgrind.$archive" "$kavrel" --json "$work/$archive.LZH")
    ms=$(run_ms "$kavrel" --json "$work/$archive.LZH")
    printf "  %-6s %12s instructions  %7s ms  (%s members of system m)\n" "$archive" "$count_i" "$ms" "$lines"
done
