#!/bin/bash
# The emulated card's drawing cost. Makes 640 x 480 pictures of 16 colours
# (four planes of one bit) with netpbm's ppmtopcx, packs each with lzhpack
# as -lh1- (the method of the years such pictures come from, and the one
# whose decoding costs the most per byte), runs
# `kavrel -h` on it under callgrind and prints the instructions spent inside
# show_pcx: the picture's header, its runs and their writes into the card's
# planes. The screen (a PNG here) is drawn after show_pcx returns and is not
# counted. The member's decoding happens inside show_pcx, as the reader's
# cursor asks for its bytes: it is printed apart, and the rest is the
# picture's runs and the card.
#
# usage: bench/card_benchmark.sh [BUILD_DIR]   (default: build)
#
# The pictures are rebuilt in bench/work-card/ on every run: SMOOTH.PCX,
# bands of colour crossed by a finer pattern, so that it holds long runs and
# short ones, and NOISE.PCX, random pixels, whose runs are one byte long
# nearly everywhere. The benchmark is not part of the test suite.

set -u

. "$(dirname "$0")/built_tools.sh" "$@"
for tool in valgrind ppmtopcx; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

work=$repo/bench/work-card
rm -rf "$work"
mkdir -p "$work/shots"
cd "$work" || exit 2

# 16 colours of the default palette's order; the pattern picks among them.
# $1 is smooth or noise.
make_picture() {
    awk -v kind="$1" 'BEGIN {
        split("0 0 0  0 0 170  0 170 0  0 170 170  170 0 0  170 0 170  170 85 0  170 170 170 " \
              "85 85 85  85 85 255  85 255 85  85 255 255  255 85 85  255 85 255  255 255 85  255 255 255", c, " ")
        srand(1987)
        print "P3"; print "640 480"; print "255"
        for (y = 0; y < 480; y++) {
            line = ""
            for (x = 0; x < 640; x++) {
                if (kind == "noise") {
                    i = int(rand() * 16)
                } else {
                    band = int((x + y) / 40) % 16
                    fine = (int(x / 3) * 7 + int(y / 5) * 3) % 23 == 0 ? 5 : 0
                    i = (band + fine) % 16
                }
                line = line c[3 * i + 1] " " c[3 * i + 2] " " c[3 * i + 3] " "
            }
            print line
        }
    }'
}

for kind in smooth noise; do
    name=$(echo "$kind" | tr a-z A-Z)
    mkdir -p "$kind/shots"
    make_picture "$kind" > "$kind/$name.PPM"
    ppmtopcx -planes=4 "$kind/$name.PPM" > "$kind/$name.PCX" 2>/dev/null || { echo "ppmtopcx failed" >&2; exit 2; }
    (cd "$kind" && "$lzhpack" -m lh1 PICTURES.LZH "$name.PCX" >/dev/null) || { echo "lzhpack failed" >&2; exit 2; }
    printf "== %s: %-10s %10d bytes  (640 x 480, 4 planes of 1 bit)\n" "$kind" "$name.PCX" "$(wc -c < "$kind/$name.PCX")"

    (cd "$kind" && KAVREL_SCREEN=png:shots valgrind --tool=callgrind --callgrind-out-file=callgrind.out \
        --toggle-collect='show_pcx*' "$kavrel" -h PICTURES.LZH >/dev/null 2>valgrind.log)
    status=$?
    [ "$status" -eq 18 ] || { echo "kavrel -h ended with $status, not mode 18" >&2; exit 1; }
    instructions=$(awk '/^summary:/ { print $2 }' "$kind/callgrind.out")
    [ -n "$instructions" ] || { echo "no callgrind summary" >&2; exit 1; }
    # What show_pcx spent in the calls that decode the member's bytes, from
    # the calling tree: the callees of show_pcx whose names say they decode,
    # and the cursor's refill, which calls the decoder.
    decoding=$(callgrind_annotate --tree=calling --inclusive=yes "$kind/callgrind.out" 2>/dev/null | awk '
        /^ *[0-9,]+ .*\*  .*show_pcx/ { inside = 1; next }
        /\*  / { inside = 0 }
        inside && />   .*([Dd]ecod|cursor_refill)/ { cost = $1; gsub(",", "", cost); total += cost }
        END { print total + 0 }')
    echo "  drawing into the card (show_pcx)"
    awk -v n="$instructions" -v d="$decoding" 'BEGIN {
        plane_bytes = 80 * 480 * 4
        printf "  %6.1f M instructions in all, %.1f per byte of the four planes\n", n / 1e6, n / plane_bytes
        printf "  %6.1f M of them decoding the member\n", d / 1e6
        printf "  %6.1f M the picture and the card: %.1f per byte of the four planes\n", (n - d) / 1e6, (n - d) / plane_bytes
    }'
done
