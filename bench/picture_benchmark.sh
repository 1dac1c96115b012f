#!/bin/bash
# Picture benchmark. Makes fifty 640 x 480 PCX pictures of sixteen colours
# in four planes (build/samplepics draws them, netpbm's ppmtopcx writes
# them), packs them with lzhpack into one archive, and prints side by side:
#   - the seconds and pictures per second of
#     `KAVREL_SCREEN=png:DIR kavrel -s` over the archive (best of 5), once in
#     the card's view and once in the file's (KAVREL_VIEW=file);
#   - the same for `pcxtoppm | pnmtopng` on each of the plain files, and the
#     share of that time kavrel takes;
#   - the bytes of the PNG files each writes;
#   - kavrel's instructions per picture (callgrind, where valgrind is
#     installed).
# Every PNG file kavrel writes is checked against pcxtoppm's pixels.
#
# usage: bench/picture_benchmark.sh [BUILD_DIR]   (default: build)
#
# The pictures are rebuilt in bench/work-pictures/ on every run. The
# benchmark is not part of the test suite.

set -u

. "$(dirname "$0")/built_tools.sh" "$@"
[ -x "$build/samplepics" ] || { echo "not built: $build/samplepics" >&2; exit 2; }
for tool in ppmtopcx pcxtoppm pnmtopng pngtopnm; do
    command -v "$tool" > /dev/null || { echo "$tool (netpbm) is not installed" >&2; exit 2; }
done

count=50
work=$repo/bench/work-pictures
rm -rf "$work"
mkdir -p "$work/views" "$work/pictures" || exit 2

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

echo "== $count pictures of 640 x 480, 16 colours in four planes"
"$build/samplepics" -views "$count" "$work/views" || exit 1
for view in "$work"/views/view-*.ppm; do
    number=$(basename "$view" .ppm)
    ppmtopcx -quiet -planes=4 -palette="$work/views/ega16.ppm" "$view" > "$work/pictures/P${number#view-}.PCX" || exit 1
done
rm -rf "$work/views"
archive=$work/PICTURES.LZH
(cd "$work" && "$lzhpack" "$archive" pictures > /dev/null) || { echo "lzhpack failed" >&2; exit 1; }
echo "  $(cat "$work"/pictures/*.PCX | wc -c) bytes of PCX, packed into $(wc -c < "$archive") bytes"

# kavrel over the whole archive, in the view named; the PNG files land in
# $work/png-VIEW.
run_kavrel() {
    local view=$1 best= start end
    for run in 1 2 3 4 5; do
        rm -rf "$work/png-$view"
        start=$(now)
        KAVREL_VIEW=$view KAVREL_SCREEN=png:$work/png-$view "$kavrel" -s "$archive" > /dev/null ||
            { echo "  kavrel -s failed" >&2; exit 1; }
        end=$(now)
        best=$(least "$(elapsed "$start" "$end")" "$best")
    done
    echo "$best"
}

# pcxtoppm | pnmtopng on each file, as a person converting a collection
# would run it.
best_netpbm=
for run in 1 2 3 4 5; do
    rm -rf "$work/png-netpbm" && mkdir -p "$work/png-netpbm"
    start=$(now)
    for picture in "$work"/pictures/*.PCX; do
        pcxtoppm "$picture" | pnmtopng > "$work/png-netpbm/$(basename "$picture").png" 2> /dev/null
    done
    end=$(now)
    best_netpbm=$(least "$(elapsed "$start" "$end")" "$best_netpbm")
done

report() {
    local what=$1 seconds=$2 directory=$3
    awk -v w="$what" -v s="$seconds" -v n="$count" -v b="$(cat "$directory"/*.png | wc -c)" -v y="$best_netpbm" 'BEGIN {
        printf "  %-22s %.4f s  %6.1f pictures/s  %.2f of pcxtoppm | pnmtopng  %8d bytes of PNG\n",
            w, s, n / s, s / y, b }'
}

echo "== best of 5"
card=$(run_kavrel card)
file=$(run_kavrel file)
report "kavrel -s, card view" "$card" "$work/png-card"
report "kavrel -s, file view" "$file" "$work/png-file"
report "pcxtoppm | pnmtopng" "$best_netpbm" "$work/png-netpbm"

# The sixteen colours of the pictures are the card's own, in its order, so
# both views show exactly the pixels pcxtoppm reads.
for view in card file; do
    [ "$(ls "$work/png-$view" | wc -l)" -eq "$count" ] || { echo "  $view view: not $count PNG files" >&2; exit 1; }
    for picture in "$work"/pictures/*.PCX; do
        name=$(basename "$picture")
        png=$(ls "$work/png-$view/"*"-$name.png")
        cmp -s <(pcxtoppm "$picture") <(pngtopnm "$png") || { echo "  $view view: $name differs from pcxtoppm" >&2; exit 1; }
    done
done
echo "  every PNG file holds pcxtoppm's pixels"

if command -v valgrind > /dev/null; then
    for view in card file; do
        rm -rf "$work/png-$view"
        KAVREL_VIEW=$view KAVREL_SCREEN=png:$work/png-$view valgrind --tool=callgrind \
            --callgrind-out-file="$work/callgrind.$view" "$kavrel" -s "$archive" > /dev/null 2> "$work/callgrind.log"
        instructions=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/callgrind.$view")
        awk -v v="$view" -v i="$instructions" -v n="$count" 'BEGIN {
            printf "  %s view: %.1f M instructions per picture (whole process)\n", v, i / n / 1e6 }'
    done
else
    echo "  instructions: valgrind is not installed; skipped"
fi
