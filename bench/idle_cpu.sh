#!/bin/bash
# The tracker at rest: started on a virtual X server of its own, left stopped on its main screen,
# and measured over a few seconds. Prints the share of one core its process used (all threads),
# and under wine the wine server's share beside it.
#   idle_cpu.sh sdl TRACKER_SDL RUN_DIR [SECONDS]
#   idle_cpu.sh win TRACKER_EXE RUN_DIR MODE [SECONDS] [window]
# The Windows program runs through cmake/wine-run.sh with VX_WINEPREFIX (a prefix is made when
# missing); MODE is its sound output (3 no sound, 4 disk writer). Full screen unless "window".
set -u
tipo=$1
programa=$2
rundir=$3
if [ "$tipo" = win ]; then
    modo=$4
    segundos=${5:-5}
    ventana=${6:-}
else
    segundos=${4:-5}
fi
aqui=$(cd "$(dirname "$0")" && pwd)
source "$aqui/../tests/xvfb_lib.sh"
hz=$(getconf CLK_TCK)

# Clock ticks of user and system time of a process and every thread it has had.
ticks() {
    awk '{ print $14 + $15 + $16 + $17 }' "/proc/$1/stat" 2>/dev/null || echo 0
}

programa=$(cd "$(dirname "$programa")" && pwd)/$(basename "$programa")
trabajo=$(mktemp -d /tmp/vx_idle_XXXXXX)
pidx=""
pidt=""
limpia() {
    [ -n "$pidt" ] && kill "$pidt" 2>/dev/null
    [ -n "$pidx" ] && kill "$pidx" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$trabajo"
}
trap limpia EXIT

mkdir -p "$trabajo/inicio" "$trabajo/home"
cp -r "$rundir"/. "$trabajo/inicio/"
vx_xvfb "$trabajo" 800x600
pidx=$VX_XVFB_PID

if [ "$tipo" = win ]; then
    cfg=$trabajo/inicio/V@xor.cfg
    rm -f "$trabajo/inicio"/*.exe
    cp "$programa" "$trabajo/inicio/tracker.exe"
    sed -i '/^#MODE[ \t]/d' "$cfg"
    printf '#MODE %s\n' "$modo" >>"$cfg"
    [ "$ventana" = window ] && sed -i '/^#FULLSCREEN/d' "$cfg"
    printf 'pcm.!default {\n  type file\n  slave.pcm "null"\n  file "/dev/null"\n  format "raw"\n}\n' \
        >"$trabajo/home/.asoundrc"
    (cd "$trabajo/inicio" && exec env HOME="$trabajo/home" VX_DIALOGOS="$trabajo/dialogos.txt" \
        "$aqui/../cmake/wine-run.sh" ./tracker.exe) >"$trabajo/salida.txt" 2>&1 &
    pidt=$!
    nombre='^V@xor Tracker beta 0.76w$'
else
    (cd "$trabajo/inicio" && exec env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "$programa") \
        >"$trabajo/salida.txt" 2>&1 &
    pidt=$!
    nombre='^V@xor Tracker beta 0.76w$'
fi

for _ in $(seq 300); do
    xdotool search --name "$nombre" >/dev/null 2>&1 && break
    kill -0 "$pidt" 2>/dev/null || { echo "the program ended:"; tail -n 5 "$trabajo/salida.txt"; exit 1; }
    sleep 0.1
done
# The opening wipe, then the screen at rest.
sleep 8
servidor=$(pgrep -n -x wineserver64 || pgrep -n -x wineserver || true)
[ "$tipo" = win ] || servidor=""
hilos() {
    for t in /proc/"$pidt"/task/*; do
        printf '%s %s %s\n' "${t##*/}" "$(awk '{ print $14 + $15 }' "$t/stat" 2>/dev/null)" "$(cat "$t/comm" 2>/dev/null)"
    done
}
hilos >"$trabajo/hilos0"
a=$(ticks "$pidt")
s0=0
[ -n "$servidor" ] && s0=$(ticks "$servidor")
t0=$(date +%s.%N)
sleep "$segundos"
b=$(ticks "$pidt")
s1=0
[ -n "$servidor" ] && s1=$(ticks "$servidor")
t1=$(date +%s.%N)
hilos >"$trabajo/hilos1"
awk -v a="$a" -v b="$b" -v s0="$s0" -v s1="$s1" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v tipo="$tipo" 'BEGIN {
    d = t1 - t0
    printf "%s: %.1f%% of one core over %.1f s", tipo, 100 * (b - a) / hz / d, d
    if (tipo == "win") printf " (wine server %.1f%%)", 100 * (s1 - s0) / hz / d
    printf "\n"
}'
# The threads that used any of it.
awk -v hz="$hz" -v d="$segundos" 'NR == FNR { antes[$1] = $2; next }
    { u = $2 - antes[$1]; if (u > 0) printf "  thread %-16s %5.1f%%\n", $3, 100 * u / hz / d }' \
    "$trabajo/hilos0" "$trabajo/hilos1"
