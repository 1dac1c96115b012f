#!/bin/bash
# Packing benchmark: lzhpack's speed at one worker and at every processor,
# its sizes, and its peak memory, with gzip -9 and xz -6 on the same bytes
# as the yardstick. For each corpus it prints the packed size as a share of
# the input and the MB/s (whole process, best of 3 for the small corpora,
# one run for the mix), and then lzhpack's peak resident memory (GNU time)
# packing inputs of 1 MB, 64 MB and 1 GiB.
#
# usage: bench/pack_benchmark.sh [BUILD_DIR [METHOD...]]
#        (default: build; the methods lh5 and lh7; `bash tools/setup
#        --bench` installs GNU time, gzip and xz)
#
# The corpora are made in bench/work/pack/ from files every Debian machine
# has, as bench/extract_benchmark.sh makes its own: the first 4 MB of the
# files under /usr/include in sorted order (one member), the first 3 MB of a
# large program under /usr/bin (one member), and a mix of 256 MB: a tree of
# the files under /usr/include, /usr/share/doc and /usr/lib, as far as
# 256 MB go, many members, which the workers share. gzip and xz read the
# mix as one stream (its files concatenated in the same order). Everything
# made is removed at the end. The benchmark is not part of the test suite.

set -u

. "$(dirname "$0")/built_tools.sh" "$@"
shift $(($# > 0 ? 1 : 0))
methods=("$@")
[ ${#methods[@]} -gt 0 ] || methods=(lh5 lh7)
cores=$(nproc)

work=$repo/bench/work/pack
rm -rf "$work"
mkdir -p "$work/corpus"
trap 'rm -rf "$work"' EXIT
cd "$work/corpus" || exit 2

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
mb_per_s() { awk -v bytes="$1" -v s="$2" 'BEGIN { printf "%.1f", bytes / s / 1e6 }'; }
share() { awk -v packed="$1" -v bytes="$2" 'BEGIN { printf "%.2f%%", 100 * packed / bytes }'; }

# The best time of RUNS runs of a command, in seconds.
best_time() {
    local runs=$1 best= start end t
    shift
    for ((run = 0; run < runs; ++run)); do
        start=$(now)
        "$@" > /dev/null 2> "$work/err" || { echo "failed: $*: $(cat "$work/err")" >&2; return 1; }
        end=$(now)
        t=$(elapsed "$start" "$end")
        best=$(awk -v a="$t" -v b="$best" 'BEGIN { print (b == "" || a < b) ? a : b }')
    done
    echo "$best"
}

echo "== corpora"
find /usr/include -type f -print0 | LC_ALL=C sort -z | xargs -0 cat 2>/dev/null | head -c $((4 * 1024 * 1024)) > TEXT.TXT
binary_source=
for candidate in /usr/bin/cmake /usr/bin/gdb /usr/bin/perl /usr/bin/python3 /usr/bin/bash; do
    [ -f "$candidate" ] && { binary_source=$candidate; break; }
done
[ -n "$binary_source" ] || { echo "no binary found under /usr/bin" >&2; exit 2; }
head -c $((3 * 1024 * 1024)) "$binary_source" > BINARY.BIN
# The mix: regular files only, copied in sorted order until 256 MB.
mkdir MIX
limit=$((256 * 1024 * 1024))
total=0
count=0
while IFS= read -r -d '' file; do
    size=$(stat -c %s "$file")
    [ $((total + size)) -gt $limit ] && continue
    count=$((count + 1))
    cp "$file" "MIX/$(printf '%06d' $count)" 2>/dev/null || continue
    total=$((total + size))
    [ $total -ge $((limit - 65536)) ] && break
done < <(find /usr/include /usr/share/doc /usr/lib -type f -size -64M -print0 2>/dev/null | LC_ALL=C sort -z)
find MIX -type f -print0 | LC_ALL=C sort -z | xargs -0 cat > MIX.CAT
printf "  %-10s %11d bytes  (/usr/include, sorted)\n" TEXT.TXT "$(wc -c < TEXT.TXT)"
printf "  %-10s %11d bytes  (%s)\n" BINARY.BIN "$(wc -c < BINARY.BIN)" "$binary_source"
printf "  %-10s %11d bytes  (%d files of /usr/include, /usr/share/doc, /usr/lib)\n" MIX "$total" "$count"
echo "  processors: $cores"

echo
printf "%-10s %-26s %9s %9s\n" corpus packer packed "MB/s"
for corpus in TEXT.TXT BINARY.BIN MIX; do
    bytes=$(wc -c < TEXT.TXT)
    stream=$corpus
    runs=3
    if [ "$corpus" = MIX ]; then
        bytes=$total
        stream=MIX.CAT
        runs=1
    else
        bytes=$(wc -c < "$corpus")
    fi
    for method in "${methods[@]}"; do
        for workers in 1 "$cores"; do
            t=$(best_time $runs "$lzhpack" -q -j "$workers" -m "$method" "$work/OUT.LZH" "$corpus") || exit 1
            packed=$(wc -c < "$work/OUT.LZH")
            printf "%-10s %-26s %9s %9s\n" "$corpus" "lzhpack -m $method -j $workers" "$(share "$packed" "$bytes")" \
                "$(mb_per_s "$bytes" "$t")"
        done
        # Every member comes back whole.
        mkdir -p "$work/check" && (cd "$work/check" && "$kavrel" -x "$work/OUT.LZH" > /dev/null) ||
            { echo "kavrel -x failed on the $method archive of $corpus" >&2; exit 1; }
        rm -rf "$work/check"
    done
    if command -v gzip > /dev/null; then
        t=$(best_time $runs sh -c "gzip -9 -c '$stream' > '$work/OUT.GZ'")
        printf "%-10s %-26s %9s %9s\n" "$corpus" "gzip -9" "$(share "$(wc -c < "$work/OUT.GZ")" "$bytes")" \
            "$(mb_per_s "$bytes" "$t")"
    fi
    if command -v xz > /dev/null; then
        for threads in 1 "$cores"; do
            t=$(best_time $runs sh -c "xz -6 -T$threads -c '$stream' > '$work/OUT.XZ'")
            printf "%-10s %-26s %9s %9s\n" "$corpus" "xz -6 -T$threads" "$(share "$(wc -c < "$work/OUT.XZ")" "$bytes")" \
                "$(mb_per_s "$bytes" "$t")"
        done
    fi
done

echo
echo "== peak resident memory of lzhpack -m lh7 (one member; 1 worker and $cores)"
if ! /usr/bin/time -f %M true 2> /dev/null; then
    echo "  GNU time is not installed (bash tools/setup --bench)"
    exit 0
fi
rm -rf "$work/corpus/MIX"
# Inputs of real bytes (the mix repeated), so that the coder does its full work.
for size_mb in 1 64 1024; do
    input=$work/INPUT.BIN
    rm -f "$input"
    while [ "$(stat -c %s "$input" 2> /dev/null || echo 0)" -lt $((size_mb * 1024 * 1024)) ]; do
        cat MIX.CAT >> "$input"
    done
    truncate -s $((size_mb * 1024 * 1024)) "$input"
    for workers in 1 "$cores"; do
        kb=$( { /usr/bin/time -f %M "$lzhpack" -q -j "$workers" -m lh7 "$work/OUT.LZH" "$input" > /dev/null; } 2>&1 | tail -1)
        printf "  %5d MB input, -j %-3d %8.1f MiB\n" "$size_mb" "$workers" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')"
    done
    rm -f "$input"
done
