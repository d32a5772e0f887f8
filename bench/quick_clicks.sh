#!/bin/bash
# Quick clicks on the tracker: each press goes out with its release, with nothing between (as fast
# as X takes them), on "Instr. Ed" in the menu, which opens the instrument editor over the pattern
# and closes it again. After each click the screen is watched, up to a limit, for the editor to
# open or close; a click that shows nothing by then is counted lost. Prints, for each program,
# "reached R of K" and the time from the click until a screenshot showed it (a screenshot and
# its comparison take a tenth of a second or two, so that time is mostly the watching's own).
# Figures, not a test.
#   quick_clicks.sh [options] PROGRAM...
#     sdl TRACKER_SDL RUN_DIR     the Linux tracker
#     win TRACKER_EXE RUN_DIR     the Windows tracker (64-bit) under wine, through
#                                 cmake/wine-run.sh with VX_WINEPREFIX (a prefix is made when
#                                 missing); full screen, sound to the disk writer
#   options: -k CLICKS (20)  -b BUSY processes spinning meanwhile (0)  -l SECONDS a click may take
#            to show (5)
set -u
clics=20
ocupados=0
limite=5
while getopts k:b:l: o; do
    case $o in
        k) clics=$OPTARG ;;
        b) ocupados=$OPTARG ;;
        l) limite=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 3 ] || { sed -n '2,16p' "$0"; exit 2; }
aqui=$(cd "$(dirname "$0")" && pwd)
source "$aqui/../tests/xvfb_lib.sh"
# Look often: the time until a screenshot shows a click is one of the figures.
VX_PASO=0.02

trabajo=$(mktemp -d /tmp/vx_clics_XXXXXX)
pidx=""
pidt=""
busy=()
limpia() {
    [ -n "$pidt" ] && kill "$pidt" 2>/dev/null
    [ -n "$pidx" ] && kill "$pidx" 2>/dev/null
    for p in "${busy[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$trabajo"
}
trap limpia EXIT

# The pattern's part of the screen, where the instrument editor opens.
patron=800x352+0+248
zona() { import -window root -crop $patron +repage "$1" 2>/dev/null; }
abierta() { zona "$trabajo/ahora.ppm" && [ "$(vx_pixeles "$trabajo/cerrada.ppm" "$trabajo/ahora.ppm")" -gt 1000 ]; }
cerrada() { zona "$trabajo/ahora.ppm" && [ "$(vx_pixeles "$trabajo/cerrada.ppm" "$trabajo/ahora.ppm")" = 0 ]; }
# The screen at rest (the opening wipe over): the pattern's part the same twice, not black.
en_reposo() {
    sleep 0.5
    zona "$trabajo/b.ppm" || return 1
    [ "$(vx_pixeles "$trabajo/a.ppm" "$trabajo/b.ppm")" = 0 ] &&
        [ "$(convert "$trabajo/b.ppm" -format '%[fx:mean>0.02]' info:)" = 1 ] && return 0
    cp "$trabajo/b.ppm" "$trabajo/a.ppm"
    return 1
}

for ((i = 0; i < ocupados; i++)); do
    sh -c 'while :; do :; done' &
    busy+=($!)
done

# One program: its own X server and start folder, the clicks, its figures.
mide() {  # sdl|win PROGRAM RUN_DIR
    local tipo=$1 programa rundir=$3
    programa=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
    rm -rf "$trabajo/inicio" "$trabajo/home" "$trabajo/display"
    mkdir -p "$trabajo/inicio" "$trabajo/home"
    cp -r "$rundir"/. "$trabajo/inicio/"
    vx_xvfb "$trabajo" 800x600
    pidx=$VX_XVFB_PID
    if [ "$tipo" = win ]; then
        local cfg=$trabajo/inicio/V@xor.cfg
        rm -f "$trabajo/inicio"/*.exe
        cp "$programa" "$trabajo/inicio/tracker.exe"
        sed -i '/^#MODE[ \t]/d' "$cfg"
        printf '#MODE 4\n' >>"$cfg"
        printf 'pcm.!default {\n  type file\n  slave.pcm "null"\n  file "/dev/null"\n  format "raw"\n}\n' \
            >"$trabajo/home/.asoundrc"
        (cd "$trabajo/inicio" && exec env HOME="$trabajo/home" VX_DIALOGOS="$trabajo/dialogos.txt" \
            "$aqui/../cmake/wine-run.sh" ./tracker.exe) >"$trabajo/salida.txt" 2>&1 &
    else
        (cd "$trabajo/inicio" && exec env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "$programa") \
            >"$trabajo/salida.txt" 2>&1 &
    fi
    pidt=$!
    zona "$trabajo/a.ppm"
    if ! vx_hasta 60 en_reposo; then
        echo "$tipo $2: the screen never settled"
        tail -n 5 "$trabajo/salida.txt"
        return
    fi
    cp "$trabajo/b.ppm" "$trabajo/cerrada.ppm"
    xdotool mousemove 474 131
    local abierto=0 llegados=0 total=0 peor=0 t0 dt espera
    for ((i = 0; i < clics; i++)); do
        espera=abierta
        [ "$abierto" = 1 ] && espera=cerrada
        t0=$(vx_ms)
        xdotool mousedown 1 mouseup 1
        if vx_hasta "$limite" "$espera"; then
            dt=$(($(vx_ms) - t0))
            abierto=$((1 - abierto))
            llegados=$((llegados + 1))
            total=$((total + dt))
            [ "$dt" -gt "$peor" ] && peor=$dt
        fi
    done
    local media=0
    [ "$llegados" -gt 0 ] && media=$((total / llegados))
    printf '%s %s: reached %d of %d (busy processes %d; seen on the screen after %d ms on average, %d ms at most)\n' \
        "$tipo" "$2" "$llegados" "$clics" "$ocupados" "$media" "$peor"
    kill "$pidt" 2>/dev/null
    wait "$pidt" 2>/dev/null
    pidt=""
    kill "$pidx" 2>/dev/null
    wait "$pidx" 2>/dev/null
    pidx=""
}

while [ $# -ge 3 ]; do
    mide "$1" "$2" "$3"
    shift 3
done
