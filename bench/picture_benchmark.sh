#!/bin/bash
# Picture benchmark. Makes sets of fifty 640 x 480 PCX pictures of sixteen
# colours in four planes (build/samplepics draws them, netpbm's ppmtopcx
# writes them), packs each set with lzhpack into one archive, and prints for
# each set side by side:
#   - the seconds and pictures per second of
#     `KAVREL_SCREEN=png:DIR kavrel -s` over the archive (best of 5), once in
#     the card's view and once in the file's (KAVREL_VIEW=file);
#   - the same for `pcxtoppm | pnmtopng` on each of the plain files, and the
#     share of that time kavrel takes;
#   - the bytes of the PNG files each writes;
#   - kavrel's instructions per picture (callgrind, where valgrind is
#     installed).
# The sets:
#   smooth  views of the sample picture's fractal: long runs of a colour;
#   noisy   a third of the pictures random pixels (runs of one pixel), the
#           rest views, shuffled together;
#   noise   random pixels only.
# Every PNG file kavrel writes is checked against pcxtoppm's pixels.
#
# usage: bench/picture_benchmark.sh [BUILD_DIR] [SET...]   (default: build, every set)
#
# The pictures are rebuilt in bench/work-pictures/ on every run. The
# benchmark is not part of the test suite.

set -u

. "$(dirname "$0")/built_tools.sh" "${1:-build}"
shift
sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(smooth noisy noise)
[ -x "$build/samplepics" ] || { echo "not built: $build/samplepics" >&2; exit 2; }
for tool in ppmtopcx pcxtoppm pnmtopng pngtopnm; do
    command -v "$tool" > /dev/null || { echo "$tool (netpbm) is not installed" >&2; exit 2; }
done

count=50
work=$repo/bench/work-pictures
rm -rf "$work"
mkdir -p "$work/source" || exit 2

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

# The pixels of every set, made once: 50 views and 50 pictures of noise.
"$build/samplepics" -views "$count" "$work/source" || exit 1
"$build/samplepics" -noise "$count" "$work/source" || exit 1

# The PPM files of set $1, one a line, in the order they are numbered. The
# noisy set takes every third picture from the noise, the others from the
# views.
set_sources() {
    local i
    for ((i = 1; i <= count; ++i)); do
        case $1 in
        smooth) printf '%s/view-%03d.ppm\n' "$work/source" "$i" ;;
        noise) printf '%s/noise-%03d.ppm\n' "$work/source" "$i" ;;
        noisy)
            if ((i % 3 == 0)); then
                printf '%s/noise-%03d.ppm\n' "$work/source" "$i"
            else
                printf '%s/view-%03d.ppm\n' "$work/source" "$i"
            fi ;;
        *) echo "no set named $1" >&2; return 1 ;;
        esac
    done
}

# kavrel over the set's archive, in the view named; the PNG files land in
# $set_work/png-VIEW.
run_kavrel() {
    local view=$1 best= start end
    for run in 1 2 3 4 5; do
        rm -rf "$set_work/png-$view"
        start=$(now)
        KAVREL_VIEW=$view KAVREL_SCREEN=png:$set_work/png-$view "$kavrel" -s "$archive" > /dev/null ||
            { echo "  kavrel -s failed" >&2; exit 1; }
        end=$(now)
        best=$(least "$(elapsed "$start" "$end")" "$best")
    done
    echo "$best"
}

report() {
    local what=$1 seconds=$2 directory=$3
    awk -v w="$what" -v s="$seconds" -v n="$count" -v b="$(cat "$directory"/*.png | wc -c)" -v y="$best_netpbm" 'BEGIN {
        printf "  %-22s %.4f s  %6.1f pictures/s  %.2f of pcxtoppm | pnmtopng  %8d bytes of PNG\n",
            w, s, n / s, s / y, b }'
}

for set in "${sets[@]}"; do
    set_work=$work/$set
    mkdir -p "$set_work/pictures" || exit 2
    sources=$(set_sources "$set") || exit 2
    number=0
    for view in $sources; do
        number=$((number + 1))
        ppmtopcx -quiet -planes=4 -palette="$work/source/ega16.ppm" "$view" > \
            "$set_work/pictures/$(printf 'P%03d.PCX' "$number")" || exit 1
    done
    archive=$set_work/PICTURES.LZH
    (cd "$set_work" && "$lzhpack" "$archive" pictures > /dev/null) || { echo "lzhpack failed" >&2; exit 1; }
    echo "== $set: $count pictures of 640 x 480, 16 colours in four planes"
    echo "  $(cat "$set_work"/pictures/*.PCX | wc -c) bytes of PCX, packed into $(wc -c < "$archive") bytes"

    # pcxtoppm | pnmtopng on each file, as a person converting a collection
    # would run it.
    best_netpbm=
    for run in 1 2 3 4 5; do
        rm -rf "$set_work/png-netpbm" && mkdir -p "$set_work/png-netpbm"
        start=$(now)
        for picture in "$set_work"/pictures/*.PCX; do
            pcxtoppm "$picture" | pnmtopng > "$set_work/png-netpbm/$(basename "$picture").png" 2> /dev/null
        done
        end=$(now)
        best_netpbm=$(least "$(elapsed "$start" "$end")" "$best_netpbm")
    done

    echo "  best of 5"
    card=$(run_kavrel card)
    file=$(run_kavrel file)
    report "kavrel -s, card view" "$card" "$set_work/png-card"
    report "kavrel -s, file view" "$file" "$set_work/png-file"
    report "pcxtoppm | pnmtopng" "$best_netpbm" "$set_work/png-netpbm"

    # The sixteen colours of the pictures are the card's own, in its order,
    # so both views show exactly the pixels pcxtoppm reads.
    for view in card file; do
        [ "$(ls "$set_work/png-$view" | wc -l)" -eq "$count" ] || { echo "  $view view: not $count PNG files" >&2; exit 1; }
        for picture in "$set_work"/pictures/*.PCX; do
            name=$(basename "$picture")
            png=$(ls "$set_work/png-$view/"*"-$name.png")
            cmp -s <(pcxtoppm "$picture") <(pngtopnm "$png") || { echo "  $view view: $name differs from pcxtoppm" >&2; exit 1; }
        done
    done
    echo "  every PNG file holds pcxtoppm's pixels"

    if command -v valgrind > /dev/null; then
        for view in card file; do
            rm -rf "$set_work/png-$view"
            KAVREL_VIEW=$view KAVREL_SCREEN=png:$set_work/png-$view valgrind --tool=callgrind \
                --callgrind-out-file="$set_work/callgrind.$view" "$kavrel" -s "$archive" > /dev/null 2> "$set_work/callgrind.log"
            instructions=$(awk '/^(summary|totals):/ { print $2; exit }' "$set_work/callgrind.$view")
            awk -v v="$view" -v i="$instructions" -v n="$count" 'BEGIN {
                printf "  %s view: %.1f M instructions per picture (whole process)\n", v, i / n / 1e6 }'
        done
    else
        echo "  instructions: valgrind is not installed; skipped"
    fi
done
