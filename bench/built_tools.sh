# Sourced by the benchmarks with their arguments: finds the build directory
# (the first argument, default build, also taken relative to the repository)
# and sets repo, build, lzhpack and kavrel, or ends the benchmark with
# status 2 when a program is not built.
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build}
if [ ! -d "$build" ] && [ -d "$repo/$build" ]; then
    build=$repo/$build
fi
build=$(cd "$build" 2>/dev/null && pwd) || { echo "no build directory: ${1:-build}" >&2; exit 2; }
lzhpack=$build/lzhpack
kavrel=$build/kavrel
for tool in "$lzhpack" "$kavrel"; do
    [ -x "$tool" ] || { echo "not built: $tool" >&2; exit 2; }
done
