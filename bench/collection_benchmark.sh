#!/bin/bash
# Collection benchmark: many small archives, as a collection of old software
# is kept. COUNT one-member archives (10,000 by default) are packed with
# lzhpack, each holding one text of 1 to 8 KB of its own, and the benchmark
# prints, in archives per second:
#   - `kavrel --json` over all of them through one wildcard, one process
#     (best of 3);
#   - `kavrel --json` once per archive from `xargs -P`, as many at once as
#     there are processors (best of 3);
#   - `kavrel -x` once per archive from a shell loop, beside the same loop
#     running /bin/true, the shell's own cost of starting a process; their
#     difference is kavrel's own time per archive;
#   - the start of one extraction: `kavrel -x` of one one-file archive in a
#     directory of 1,000 archives, and in a directory of its own, against
#     /bin/true in the same run, without a shell (hyperfine -N, where it is
#     installed: `bash tools/setup --bench`; the round of five whose medians
#     differ least).
# Every listing is checked for one line per archive, and every extracted
# member against its text.
#
# usage: bench/collection_benchmark.sh [BUILD_DIR [COUNT]]
#
# The archives are rebuilt in bench/work-collection/ on every run. The
# benchmark is not part of the test suite.

set -u

. "$(dirname "$0")/built_tools.sh" "$@"
count=${2:-10000}
[ "$count" -ge 1000 ] 2>/dev/null || { echo "COUNT must be 1000 or more" >&2; exit 2; }
processors=$(nproc)

work=$repo/bench/work-collection
rm -rf "$work"
mkdir -p "$work/texts" "$work/archives" "$work/thousand" "$work/alone" "$work/out" || exit 2

# Seconds since the epoch with nanoseconds, for differences.
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
# The smaller of two numbers.
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }
# Archives per second: COUNT SECONDS.
rate() { awk -v n="$1" -v t="$2" 'BEGIN { printf "%.0f", n / t }'; }

echo "== $count archives of one member each"
# Text number i: lines naming it, 1 to 8 KB long, so that no two members
# are alike.
awk -v count="$count" -v dir="$work/texts" 'BEGIN {
    for (i = 0; i < count; i++) {
        name = sprintf("%s/M%05d.TXT", dir, i)
        bytes = 1024 * (1 + i % 8) + i % 97
        text = ""
        for (line = 0; length(text) < bytes; line++)
            text = text sprintf("Member %d of the collection, line %d: the quick brown fox jumps over the lazy dog.\n", i, line)
        printf "%s", substr(text, 1, bytes) > name
        close(name)
    }
}'
start=$(now)
for ((i = 0; i < count; i++)); do
    name=$(printf "%05d" "$i")
    (cd "$work/texts" && "$lzhpack" "$work/archives/A$name.LZH" "M$name.TXT" > /dev/null) ||
        { echo "packing M$name.TXT failed" >&2; exit 1; }
done
end=$(now)
echo "  packed in $(elapsed "$start" "$end") s, $(du -sk "$work/archives" | cut -f1) KB on disk"

failures=0
# The listing must hold one line per archive: OUTPUT WHAT.
check_lines() {
    local lines
    lines=$(grep -c '"archive"' "$1")
    if [ "$lines" -ne "$count" ]; then
        echo "  $2: $lines lines, not $count" >&2
        failures=$((failures + 1))
    fi
}

echo "== kavrel --json over one wildcard, one process"
cd "$work/archives" || exit 2
best=
for run in 1 2 3; do
    start=$(now)
    "$kavrel" --json 'A*.LZH' > "$work/wildcard.json"
    end=$(now)
    best=$(least "$(elapsed "$start" "$end")" "$best")
done
check_lines "$work/wildcard.json" "the wildcard"
wildcard_rate=$(rate "$count" "$best")
echo "  $best s, $wildcard_rate archives/s (best of 3)"

echo "== kavrel --json once per archive, xargs -P $processors"
best=
for run in 1 2 3; do
    start=$(now)
    printf '%s\n' A*.LZH | xargs -P "$processors" -n 1 "$kavrel" --json > "$work/xargs.json"
    end=$(now)
    best=$(least "$(elapsed "$start" "$end")" "$best")
done
check_lines "$work/xargs.json" "xargs"
xargs_rate=$(rate "$count" "$best")
echo "  $best s, $xargs_rate archives/s (best of 3)"

echo "== kavrel -x once per archive, a shell loop"
cd "$work/out" || exit 2
start=$(now)
for archive in "$work"/archives/A*.LZH; do
    /bin/true "$archive" > /dev/null
done
end=$(now)
shell_time=$(elapsed "$start" "$end")
start=$(now)
for archive in "$work"/archives/A*.LZH; do
    "$kavrel" -x "$archive" > /dev/null
done
end=$(now)
loop_time=$(elapsed "$start" "$end")
for ((i = 0; i < count; i++)); do
    name=$(printf "M%05d.TXT" "$i")
    cmp -s "$name" "$work/texts/$name" || { echo "  $name: not extracted as packed" >&2; failures=$((failures + 1)); }
done
awk -v n="$count" -v s="$shell_time" -v k="$loop_time" 'BEGIN {
    printf "  the loop with /bin/true: %.2f s, %.0f a second\n", s, n / s
    printf "  the loop with kavrel -x: %.2f s, %.0f archives/s\n", k, n / k
    printf "  kavrel -x less /bin/true: %.3f ms an archive\n", 1000 * (k - s) / n }'

echo "== one extraction, against /bin/true"
if command -v hyperfine > /dev/null; then
    for ((i = 0; i < 1000; i++)); do
        name=$(printf "%05d" "$i")
        ln "$work/archives/A$name.LZH" "$work/thousand/A$name.LZH"
    done
    ln "$work/archives/A00000.LZH" "$work/alone/A00000.LZH"
    for place in thousand alone; do
        cd "$work/$place" || exit 2
        where="in a directory of $(ls | grep -c 'LZH$') archives"
        [ "$place" = alone ] && where="alone in its directory"
        # Five rounds, as a shared machine's load comes and goes: each round
        # times both commands, one after the other, and the round whose
        # medians differ least is printed (a mean takes in every stall).
        best_round=
        for round in 1 2 3 4 5; do
            hyperfine -N --warmup 50 --runs 500 --prepare "rm -f M00000.TXT" \
                "$kavrel -x A00000.LZH" /bin/true --export-csv "$work/$place.csv" > /dev/null 2>&1 ||
                { echo "  hyperfine failed" >&2; failures=$((failures + 1)); break; }
            # The CSV's columns: command, mean, stddev, median, user, system, min, max.
            line=$(awk -F, 'NR == 2 { k = $2; km = $4 } NR == 3 { t = $2; tm = $4 } END {
                printf "%.3f kavrel -x %.3f ms, /bin/true %.3f ms: %.3f ms above (medians %.3f above)",
                    1000 * (km - tm), 1000 * k, 1000 * t, 1000 * (k - t), 1000 * (km - tm) }' "$work/$place.csv")
            if [ -z "$best_round" ] || [ "$(least "${line%% *}" "${best_round%% *}")" = "${line%% *}" ]; then
                best_round=$line
            fi
        done
        [ -n "$best_round" ] && echo "  $where: ${best_round#* } (least of 5 rounds)"
        rm -f M00000.TXT
        "$kavrel" -x A00000.LZH > /dev/null
        cmp -s M00000.TXT "$work/texts/M00000.TXT" ||
            { echo "  M00000.TXT: not extracted as packed" >&2; failures=$((failures + 1)); }
    done
else
    echo "  hyperfine is not installed; skipped"
fi

echo "== summary"
printf "  %-44s %10s\n" "wildcard, one process (--json)" "$wildcard_rate/s"
printf "  %-44s %10s\n" "xargs -P $processors, a process each (--json)" "$xargs_rate/s"
awk -v n="$count" -v k="$loop_time" 'BEGIN { printf "  %-44s %10.0f/s\n", "shell loop, a process each (-x)", n / k }'
[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
