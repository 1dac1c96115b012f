#!/bin/bash
# Packing and extraction benchmark, with DEFLATE's tools beside it as the
# yardstick. Two members, a text and a binary, are packed with each method
# into an archive of their own, and for each the benchmark prints:
#   - the packed size as a share of the original, and the packer's MB/s
#     (whole process, best of 3);
#   - instructions per output byte of the whole `kavrel -x` process and of
#     `kavrel -p` (callgrind, where valgrind is installed);
#   - wall-clock MB/s of `kavrel -x` and of `kavrel -p >/dev/null` (best of
#     5 runs), -p against -x, and the time of `cat` writing the same bytes
#     to a file, the floor of writing them;
#   - the peak resident memory of `kavrel -x` (where GNU time is installed).
# The same bytes are packed with `gzip -9` and `libdeflate-gzip -9` (where
# installed), and `gzip -d` and `libdeflate-gunzip` are measured the same
# way. Every extracted file is compared with its original. A table of the
# figures ends the output.
#
# usage: bench/extract_benchmark.sh [BUILD_DIR [METHOD...]]
#        (default: build; the methods lh1 lh5 lh6 lh7; `bash tools/setup
#        --bench` installs what it measures with)
#
# The corpus comes from files every Debian machine has: the first 4 MB of the
# files under /usr/include, concatenated in sorted order, and the first 3 MB
# of a large program under /usr/bin. It is rebuilt in bench/work/ on every
# run. The benchmark is not part of the test suite.

set -u

. "$(dirname "$0")/built_tools.sh" "$@"
shift $(($# > 0 ? 1 : 0))
methods=("$@")
[ ${#methods[@]} -gt 0 ] || methods=(lh1 lh5 lh6 lh7)
packer=$lzhpack

work=$repo/bench/work
rm -rf "$work"
mkdir -p "$work/corpus"
cd "$work/corpus" || exit 2

# Seconds since the epoch with nanoseconds, for differences.
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
# The smaller of two numbers.
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }
# The instructions of a whole process, from callgrind's totals: OUTPUT
# (where its standard output goes) and the command.
instructions_of() {
    local output=$1
    shift
    local status
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" > "$output" 2> "$work/callgrind.log"
    status=$?
    awk '/^(summary|totals):/ { print $2; exit }' "$work/callgrind.out"
    return $status
}
have_valgrind=false
command -v valgrind > /dev/null && have_valgrind=true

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
if $have_valgrind; then
    # The run fails (no archive), as it should.
    start_instructions=$(instructions_of /dev/null "$kavrel" -x "$work/NO-SUCH")
    [ -n "$start_instructions" ] || start_instructions=0
fi
echo "== start-up: $best_start s, $start_instructions instructions (a run that finds no archive)"

failures=0
summary=$work/summary
: > "$summary"

# A DEFLATE tool as the yardstick: MEMBER NAME PACK UNPACK [UNPACK'S OPTION]
# (the packer is run with -9 -c, the unpacker with its option and -c).
yardstick() {
    local member=$1 name=$2 pack=$3 unpack=$4 option=${5:-}
    local bytes packed instructions=-
    command -v "$pack" > /dev/null && command -v "$unpack" > /dev/null || {
        echo "  $name: $pack or $unpack is not installed; skipped"
        return
    }
    "$pack" -9 -c "$work/corpus/$member" > "$work/yard.gz"
    bytes=$(wc -c < "$work/corpus/$member")
    packed=$(wc -c < "$work/yard.gz")
    "$unpack" $option -c "$work/yard.gz" > "$work/yard.out"
    cmp -s "$work/yard.out" "$work/corpus/$member" || { echo "  $name: $unpack gave other bytes" >&2; return; }
    if $have_valgrind; then
        instructions=$(instructions_of "$work/yard.out" "$unpack" $option -c "$work/yard.gz") || instructions=-
        cmp -s "$work/yard.out" "$work/corpus/$member" || instructions=-
    fi
    awk -v m="$member" -v n="$name" -v b="$bytes" -v p="$packed" -v i="$instructions" 'BEGIN {
        ipb = (i == "-") ? "-" : sprintf("%.1f", i / b)
        printf "  %-28s %5.1f%% of the input, %s instructions per output byte\n", n, 100 * p / b, ipb
        printf "%-11s %-28s %6.1f%% %10s %14s %10s %10s %10s\n", m, n, 100 * p / b, "-", ipb, "-", "-", "-" >> "'"$summary"'" }'
}

for member in TEXT.TXT BINARY.BIN; do
    bytes=$(wc -c < "$work/corpus/$member")
    echo "== $member: $bytes bytes"
    yardstick "$member" "gzip -9, gzip -d" gzip gzip -d
    yardstick "$member" "libdeflate-gzip -9, -gunzip" libdeflate-gzip libdeflate-gunzip
    for method in "${methods[@]}"; do
        cd "$work/corpus" || exit 2
        archive=$work/${member%.*}-$method.LZH
        best_pack=
        for run in 1 2 3; do
            rm -f "$archive"
            start=$(now)
            "$packer" -m "$method" "$archive" "$member" > /dev/null || { echo "  packing -m $method failed" >&2; exit 1; }
            end=$(now)
            best_pack=$(least "$(elapsed "$start" "$end")" "$best_pack")
        done
        packed=$(wc -c < "$archive")
        awk -v m="$method" -v n="$bytes" -v p="$packed" -v t="$best_pack" 'BEGIN {
            printf "  -%s-: packed into %d bytes, %.2f%% of the input, at %.1f MB/s (best of 3)\n", m, p, 100 * p / n, n / t / 1e6 }'

        out=$work/out
        best_x= best_p= best_cat=
        extracted=true
        for run in 1 2 3 4 5; do
            rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 2
            start=$(now)
            "$kavrel" -x "$archive" > /dev/null 2> "$work/extract.err"
            status=$?
            end=$(now)
            if [ "$status" -ne 0 ] || ! cmp -s "$work/corpus/$member" "$out/$member"; then
                echo "  kavrel -x did not give $member back (status $status): $(head -c 200 "$work/extract.err")" >&2
                extracted=false
                failures=$((failures + 1))
                break
            fi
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
        $extracted || continue
        awk -v n="$bytes" -v x="$best_x" -v p="$best_p" -v c="$best_cat" 'BEGIN {
            printf "  kavrel -x            %.4f s  %7.1f MB/s  (1 MB = 10^6 bytes, best of 5)\n", x, n / x / 1e6
            printf "  kavrel -p >/dev/null %.4f s  %7.1f MB/s  (%+.1f%% against -x)\n", p, n / p / 1e6, 100 * (p - x) / x
            printf "  cat > file           %.4f s  %7.1f MB/s  (-x takes %.1f times as long)\n", c, n / c / 1e6, x / c }'

        rss=-
        if [ -x /usr/bin/time ]; then
            rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 2
            /usr/bin/time -f "%M" -o "$work/rss" "$kavrel" -x "$archive" > /dev/null
            rss=$(cat "$work/rss")
            echo "  peak resident memory $rss KiB"
        else
            echo "  peak resident memory: GNU time is not installed; skipped"
        fi

        instructions=- typed=-
        if $have_valgrind; then
            rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 2
            instructions=$(instructions_of /dev/null "$kavrel" -x "$archive") || {
                echo "  kavrel -x under valgrind failed" >&2
                exit 1
            }
            cmp "$work/corpus/$member" "$out/$member" || { echo "  callgrind run: $member differs" >&2; exit 1; }
            awk -v i="$instructions" -v n="$bytes" -v s="$start_instructions" 'BEGIN {
                printf "  %.0f instructions (whole process), %.1f per output byte (%.1f without the start-up)\n",
                    i, i / n, (i - s) / n }'
            typed=$(instructions_of /dev/null "$kavrel" -p "$archive") || typed=-
            awk -v p="$typed" -v x="$instructions" 'BEGIN {
                if (p != "-") printf "  kavrel -p >/dev/null: %.0f instructions, %+.1f%% against -x\n", p, 100 * (p - x) / x }'
        else
            echo "  instructions: valgrind is not installed; skipped"
        fi
        awk -v m="$member" -v k="kavrel, -$method-" -v n="$bytes" -v p="$packed" -v t="$best_pack" -v i="$instructions" \
            -v y="$typed" -v x="$best_x" -v r="$rss" 'BEGIN {
            ipb = (i == "-") ? "-" : sprintf("%.1f", i / n)
            pvx = (i == "-" || y == "-") ? "-" : sprintf("%+.1f%%", 100 * (y - i) / i)
            rs = (r == "-") ? "-" : sprintf("%.1f MiB", r / 1024)
            printf "%-11s %-28s %6.1f%% %10.1f %14s %10s %10.1f %10s\n", m, k, 100 * p / n, n / t / 1e6, ipb, pvx, n / x / 1e6, rs
        }' >> "$summary"
    done
done

echo "== summary (packed share of the input; MB/s of packing and of -x; instructions per output byte of the"
echo "   whole process; -p against -x in instructions)"
printf "%-11s %-28s %7s %10s %14s %10s %10s %10s\n" member coder packed "pack MB/s" "instr./byte" "-p vs -x" "-x MB/s" "peak RSS"
cat "$summary"
exit $((failures > 0))
