#!/usr/bin/env bash
# Builds a libFuzzer target in a clang tree and runs it on its seed corpus.
#   tests/fuzz/run.sh <name> [seconds] [libFuzzer options...]   e.g. tests/fuzz/run.sh m3 600
# The tree is build-fuzz beside the sources (VX_FUZZ_BUILD chooses another). New inputs go to
# <tree>/corpus-<name>, crashes to <tree>/crashes-<name>/; the committed seeds are only read.
# Keep every crash input in tests/fuzz/regressions/<name>/ once it is mended.
set -euo pipefail

nombre=${1:?usage: run.sh <name> [seconds]}
segundos=${2:-60}
raiz=$(cd "$(dirname "$0")/../.." && pwd)
arbol=${VX_FUZZ_BUILD:-$raiz/build-fuzz}

cmake -S "$raiz" -B "$arbol" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVX_SANITIZE=address -DVX_FUZZ=ON \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
# The machine is shared: a few build jobs only (VX_JOBS chooses another number).
cmake --build "$arbol" --target "fuzz_$nombre" -j"${VX_JOBS:-3}"

semillas=$raiz/tests/fuzz/corpus/$nombre
trabajo=$arbol/corpus-$nombre
fallos=$arbol/crashes-$nombre
mkdir -p "$trabajo" "$fallos"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$arbol/tests/fuzz/fuzz_$nombre" -max_total_time="$segundos" -timeout=20 -rss_limit_mb=2560 \
  -artifact_prefix="$fallos/" -print_final_stats=1 "${@:3}" "$trabajo" "$semillas"
