#!/bin/bash
# The decoders' speed from memory, in MB/s of output: the real archive of
# each rare method beside the fixtures of -lh1-, -lh5- and -lh7- (their
# text and binary members), the CRC folded over each block; and the -lh7-
# members decoded as -lhx-, for -lhx-'s speed per byte on larger members
# (its real archive is small, and each member starts by filling its 512 KiB
# window with spaces).
#
# usage: bench/rare_decoder_bench.sh [BUILD_DIR]
set -u
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
bench=$build/rare_decoder_bench
[ -x "$bench" ] || { echo "not built: $bench" >&2; exit 2; }
fixtures=$repo/tests/fixtures
"$bench" "$fixtures"/lzh/1-0.lzh "$fixtures"/lzh/5-0.lzh "$fixtures"/lzh/7-0.lzh \
    "$fixtures"/rare/pm1.pma "$fixtures"/rare/pm2.pma "$fixtures"/rare/lh2.lzh "$fixtures"/rare/lh3.lzh \
    "$fixtures"/rare/lhx.lzh as-lhx:"$fixtures"/lzh/7-0.lzh
