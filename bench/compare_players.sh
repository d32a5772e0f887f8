#!/usr/bin/env bash
# Whole-process wall time of render_bench (cubic) against xmp (spline) and openmpt123, each
# writing a 16-bit 44100 Hz WAV of the same module, in paired runs (the three one after another,
# ROUNDS times) on one core. Prints a row per module with the median of the paired ratios, then
# the median over the modules and how many stay at or under the limit.
#   compare_players.sh RENDER_BENCH MODULE_LIST [ROUNDS] [CORE]
# MODULE_LIST holds one module path a line (the oracle modules live in the download cache,
# ~/.cache/vaxor-tracker/modules by default).
set -euo pipefail
bench=$1
lista=$2
rounds=${3:-3}
core=${4:-0}
limite=0.67
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

ahora() { date +%s%N; }
mide() {  # prints the wall time of the command in seconds
    local t0 t1
    t0=$(ahora)
    taskset -c "$core" "$@" >/dev/null 2>&1 || true
    t1=$(ahora)
    echo "scale=6; ($t1 - $t0) / 1000000000" | bc
}
mediana() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

printf '%-60s %8s %8s %8s %7s %7s\n' module ours xmp mpt vs_xmp vs_mpt
: >"$tmp/rx"
: >"$tmp/rm"
while IFS= read -r m; do
    [ -n "$m" ] || continue
    : >"$tmp/a"; : >"$tmp/b"; : >"$tmp/c"; : >"$tmp/px"; : >"$tmp/pm"
    for _ in $(seq "$rounds"); do
        a=$(mide "$bench" "$m" "$tmp/ours.wav" --interpolation cubic)
        b=$(mide xmp -q -i spline -f 44100 -o "$tmp/xmp.wav" "$m")
        c=$(mide openmpt123 --quiet --batch --samplerate 44100 --no-float --force -o "$tmp/mpt.wav" "$m")
        echo "$a" >>"$tmp/a"; echo "$b" >>"$tmp/b"; echo "$c" >>"$tmp/c"
        echo "scale=6; $a / $b" | bc >>"$tmp/px"
        echo "scale=6; $a / $c" | bc >>"$tmp/pm"
    done
    rx=$(mediana <"$tmp/px")
    rm_=$(mediana <"$tmp/pm")
    echo "$rx" >>"$tmp/rx"
    echo "$rm_" >>"$tmp/rm"
    printf '%-60s %8.3f %8.3f %8.3f %7.2f %7.2f\n' "$(echo "$m" | sed 's|.*/x/\([^/]*\)/.*/|\1/|')" \
        "$(mediana <"$tmp/a")" "$(mediana <"$tmp/b")" "$(mediana <"$tmp/c")" "$rx" "$rm_"
done <"$lista"
n=$(wc -l <"$tmp/rx")
printf 'median ratio vs xmp: %.2f, %d of %d at most %s\n' "$(mediana <"$tmp/rx")" \
    "$(awk -v l=$limite '$1 <= l' "$tmp/rx" | wc -l)" "$n" "$limite"
printf 'median ratio vs openmpt123: %.2f, %d of %d at most %s\n' "$(mediana <"$tmp/rm")" \
    "$(awk -v l=$limite '$1 <= l' "$tmp/rm" | wc -l)" "$n" "$limite"
