#!/bin/bash
# Small-member benchmark. Builds, for each member size (1 KB, 4 KB and
# sizes from 1 to 8 KB by default), an archive of 1,000 text members of that
# size, packed with lzhpack by its default method (-lh5-), and prints the
# instructions per byte extracted of the whole `kavrel -x` process, and of
# `kavrel -x` less those of `kavrel -v` over the same archive, so that the
# start of the process and the walk are not counted (callgrind; valgrind
# must be installed). Every extracted member is compared with its original.
#
# usage: bench/small_members_benchmark.sh [BUILD_DIR [SIZE...]]
#   A SIZE of LOW-HIGH gives members of sizes spread evenly over LOW to
#   HIGH bytes, in a fixed order.
#
# The text is made here by a fixed generator (words of English prose in
# lines of some 70 characters), so that every machine builds the same
# archives. They are rebuilt in bench/work-small/ on every run. The
# benchmark is not part of the test suite.

set -u

. "$(dirname "$0")/built_tools.sh" "$@"
[ $# -gt 0 ] && shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1024 4096 1024-8192)
command -v valgrind > /dev/null || { echo "valgrind is not installed" >&2; exit 2; }

count=1000
work=$repo/bench/work-small
rm -rf "$work"
mkdir -p "$work" || exit 2

# Prose from a small vocabulary, the words drawn with a skew towards the
# first ones (as in real text), from a linear congruential generator with
# a fixed seed.
make_text() {
    awk -v bytes="$1" 'BEGIN {
        n = split("the of and to in a is that for it as was with be by on not he this are or his from at " \
                  "which but have an they you were her she there been one all we their has would when if " \
                  "so no will more can out up other into some time could them these than its only new " \
                  "archive member header file picture screen colour card data byte table window tree " \
                  "program disk directory version program archive compressed original extract list type " \
                  "mode memory palette plane line pixel format size name date record machine user", word, " ")
        seed = 19880101; written = 0; line = ""
        while (written < bytes) {
            seed = (seed * 1103515245 + 12345) % 2147483648
            r = seed / 2147483648
            w = word[1 + int(n * r * r)]
            if (length(line) + length(w) + 1 > 70) {
                print line "."; written += length(line) + 2; line = ""
            }
            line = line (line == "" ? toupper(substr(w, 1, 1)) substr(w, 2) : " " w)
        }
    }'
}

# Instructions of one run, from callgrind's totals.
instructions() {
    local out=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file="$out" "$@" > /dev/null 2> "$out.log" ||
        { echo "  $* failed under valgrind" >&2; exit 1; }
    awk '/^(summary|totals):/ { print $2; exit }' "$out"
}

echo "== $count text members of each size (instructions per byte extracted: whole -x; -x less -v)"
for size in "${sizes[@]}"; do
    dir=$work/$size
    mkdir -p "$dir/members" "$dir/out" || exit 2
    if [[ $size == *-* ]]; then
        low=${size%-*} high=${size#*-}
        total=0
        for ((i = 0; i < count; ++i)); do
            total=$((total + low + (i * 7919) % (high - low + 1)))
        done
        make_text "$total" | head -c "$total" > "$dir/all.txt"
        offset=0
        for ((i = 0; i < count; ++i)); do
            member=$((low + (i * 7919) % (high - low + 1)))
            tail -c +$((offset + 1)) "$dir/all.txt" | head -c "$member" > "$(printf "%s/members/M%04d.TXT" "$dir" "$i")"
            offset=$((offset + member))
        done
    else
        total=$((size * count))
        make_text "$total" | head -c "$total" > "$dir/all.txt"
        (cd "$dir/members" && split -b "$size" -d -a 4 --additional-suffix=.TXT "$dir/all.txt" M) || exit 1
    fi
    [ "$(ls "$dir/members" | wc -l)" -eq "$count" ] || { echo "  not $count members" >&2; exit 1; }
    archive=$dir/SMALL.LZH
    (cd "$dir" && "$lzhpack" "$archive" members > /dev/null) || { echo "  lzhpack failed" >&2; exit 1; }
    listed=$(cd "$dir/out" && instructions "$work/callgrind.v.$size" "$kavrel" -v "$archive")
    extracted=$(cd "$dir/out" && instructions "$work/callgrind.x.$size" "$kavrel" -x "$archive")
    for member in "$dir"/members/*.TXT; do
        cmp -s "$member" "$dir/out/$(basename "$member")" || { echo "  $(basename "$member") differs" >&2; exit 1; }
    done
    awk -v s="$size" -v t="$total" -v v="$listed" -v x="$extracted" -v p="$(wc -c < "$archive")" 'BEGIN {
        printf "  %9s bytes a member: %.1f instructions per byte, %.1f less -v (-x %.0f, -v %.0f; packed %.1f%%)\n",
            s, x / t, (x - v) / t, x, v, 100 * p / t }'
done
