#!/bin/bash
# User time of one large -lh5- member against libdeflate-gunzip on the same
# bytes. 64 MB of text (the files under /usr/include, concatenated in sorted
# order and repeated to that size) are packed with lzhpack -m lh5 and with
# libdeflate-gzip; then `kavrel -p` and `libdeflate-gunzip -c`, both to
# /dev/null, are timed in turns by hyperfine (no shell, several runs each)
# and the mean user times are printed with their ratio. User time counts the
# cycles the decoder waits on itself, where instruction counts do not.
#
# usage: bench/user_time_benchmark.sh [BUILD_DIR [RUNS]]
#
# The files are rebuilt in bench/work-user/ on every run. The benchmark is
# not part of the test suite.

set -u

. "$(dirname "$0")/built_tools.sh" "$@"
runs=${2:-30}
for tool in hyperfine libdeflate-gzip libdeflate-gunzip; do
    command -v $tool > /dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

work=$repo/bench/work-user
rm -rf "$work"
mkdir -p "$work/in" || exit 2
size=$((64 * 1024 * 1024))
find /usr/include -type f -print0 | LC_ALL=C sort -z | xargs -0 cat 2>/dev/null | head -c $size > "$work/once"
once=$(wc -c < "$work/once")
[ "$once" -gt 0 ] || { echo "no text under /usr/include" >&2; exit 2; }
for ((made = 0; made < size; made += once)); do cat "$work/once"; done | head -c $size > "$work/in/TEXT.TXT"
rm -f "$work/once"
(cd "$work/in" && "$lzhpack" -m lh5 "$work/TEXT.LZH" TEXT.TXT > /dev/null) || { echo "lzhpack failed" >&2; exit 1; }
libdeflate-gzip -c "$work/in/TEXT.TXT" > "$work/TEXT.TXT.gz" || exit 1
"$kavrel" -p "$work/TEXT.LZH" | cmp -s - "$work/in/TEXT.TXT" || { echo "kavrel -p differs" >&2; exit 1; }
libdeflate-gunzip -c "$work/TEXT.TXT.gz" | cmp -s - "$work/in/TEXT.TXT" || { echo "libdeflate differs" >&2; exit 1; }

hyperfine -N --warmup 3 --runs "$runs" --output=null --export-json "$work/times.json" \
    "$kavrel -p $work/TEXT.LZH" "libdeflate-gunzip -c $work/TEXT.TXT.gz" > /dev/null 2>&1 ||
    { echo "hyperfine failed" >&2; exit 1; }
# The mean user and wall times of each command, in the order given.
times=$(awk -F': ' '/"mean"/ { gsub(/,/, "", $2); mean = $2 } /"user"/ { gsub(/,/, "", $2); print mean, $2 }' \
    "$work/times.json")
echo "== 64 MB of text to /dev/null, mean of $runs runs (user ms, wall ms)"
echo "$times" | awk -v lzh="$(wc -c < "$work/TEXT.LZH")" -v gz="$(wc -c < "$work/TEXT.TXT.gz")" '
    NR == 1 { ku = $2 * 1000; kw = $1 * 1000 }
    NR == 2 { lu = $2 * 1000; lw = $1 * 1000 }
    END {
        printf "  kavrel -p, -lh5- (%d bytes)           user %6.1f  wall %6.1f\n", lzh, ku, kw
        printf "  libdeflate-gunzip -c (%d bytes)       user %6.1f  wall %6.1f\n", gz, lu, lw
        printf "  kavrel against libdeflate: %.2f in user time\n", ku / lu
    }'
