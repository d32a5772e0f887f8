# Shell helpers for the runs that watch a program on a virtual X server: the end-to-end tests of
# both trackers and the benchmarks that click on them. Source this file, then:
#   vx_ms                         milliseconds on a clock of the shell's own
#   vx_hasta SECONDS COMMAND...   runs COMMAND until it succeeds (0) or SECONDS pass (1), looking
#                                 every VX_PASO seconds (0.05)
#   vx_pixeles A B                the pixels in which two pictures of one size differ
#   vx_xvfb DIR SIZE              an X server of SIZE (WxH) at 24 bits on a free display, its
#                                 number in DIR/display and its messages in DIR/xvfb.txt; sets
#                                 VX_XVFB_PID and exports DISPLAY; 1 when it did not start
#   vx_cambio A B [WxH+X+Y]       where two pictures of one size differ: the rectangle WxH+X+Y
#                                 around every differing pixel, on the screen when the pictures
#                                 are of the rectangle given; "nowhere" when they are the same
#   vx_entre_frames PID COMMAND...  runs COMMAND (events sent through X) with the program PID
#                                 frozen, so that all of them reach it between two of its frames
#   vx_clics_seguidos X Y BUTTON PAGE OX OY DIR SECONDS PID  clicks in quick succession on a button
#                                 that opens a page over a rectangle and closes it again (see
#                                 below); 1, with the reason in VX_CLICS_FALLO, when one was lost

vx_ms() {
    local t=${EPOCHREALTIME/[.,]/}
    echo $((t / 1000))
}

vx_hasta() {  # SECONDS COMMAND...
    local fin=$(($(vx_ms) + $1 * 1000))
    shift
    until "$@"; do
        [ "$(vx_ms)" -lt "$fin" ] || return 1
        sleep "${VX_PASO:-0.05}"
    done
}

vx_pixeles() {
    local n
    n=$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)
    case "$n" in
        '' | *[!0-9]*) echo 999999999 ;;
        *) echo "$n" ;;
    esac
}

vx_xvfb() {  # DIR SIZE
    Xvfb -displayfd 3 -screen 0 "$2x24" -nolisten tcp 3>"$1/display" 2>"$1/xvfb.txt" &
    VX_XVFB_PID=$!
    local _
    for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.1; done
    [ -s "$1/display" ] || return 1
    export DISPLAY=":$(head -n1 "$1/display")"
}

vx_cambio() {  # A B [WxH+X+Y]
    local r lugar=${3:-0x0+0+0} resto
    lugar=${lugar#*+}
    r=$(convert "$1" "$2" -compose difference -composite -threshold 0 -format '%@' info: 2>/dev/null)
    case "$r" in
        '' | 0x0+*) echo nowhere ;;
        *)
            resto=${r#*+}
            echo "${r%%+*}+$((${resto%%+*} + ${lugar%%+*}))+$((${resto#*+} + ${lugar#*+}))"
            ;;
    esac
}

# The program is stopped (SIGSTOP) while the events are sent: X keeps them for it, and when it
# goes on (SIGCONT) its next frame takes them all at once, as on a machine so busy that a frame
# comes only after all of them, but every time.
vx_entre_frames() {  # PID COMMAND...
    local pid=$1 r=0
    shift
    kill -STOP "$pid" 2>/dev/null || return 1
    "$@" || r=$?
    kill -CONT "$pid" 2>/dev/null
    return $r
}

# Clicks in quick succession on a button (at X,Y over the BUTTON rectangle, which shows a pressed
# look while held) that opens a page over the PAGE rectangle and closes it again (each click
# toggles it as it is released); the page must be closed, and at rest, when this starts, and is
# closed again when this ends. The events of each sequence reach the program between two of its
# frames (PID frozen while they are sent). Each sequence must end with the page as its clicks
# leave it:
#  - pressed and held until a frame shows it, then released and pressed again at once (the page
#    opens), then released: two clicks, the page closed again;
#  - a double click 15 ms apart, then after a pause one click: three clicks, the page open;
#  - a triple click 15 ms apart: the page open;
#  - pressed and held until a frame shows it, then released, and the right button pressed at
#    OX,OY elsewhere: the click acts where it was released, the page opens.
# The program takes the changes in order, so the page shows its last state once the last click is
# taken: each wait is for that state, kept for half a second (thirty frames), up to SECONDS.
vx_clics_seguidos() {  # X Y BUTTON PAGE OX OY DIR SECONDS PID
    local x=$1 y=$2 boton=$3 zona=$4 ox=$5 oy=$6 dir=$7 limite=$8 pid=$9
    local cerrada=$dir/seguidos_cerrada.ppm suelto=$dir/seguidos_suelto.ppm
    _vx_foto() { import -window root -crop "$1" +repage "$2" 2>/dev/null; }
    _vx_abierta() { _vx_foto "$zona" "$dir/seguidos_ahora.ppm" && [ "$(vx_pixeles "$cerrada" "$dir/seguidos_ahora.ppm")" -gt 1000 ]; }
    _vx_cerrada() { _vx_foto "$zona" "$dir/seguidos_ahora.ppm" && [ "$(vx_pixeles "$cerrada" "$dir/seguidos_ahora.ppm")" = 0 ]; }
    _vx_pulsado() { _vx_foto "$boton" "$dir/seguidos_boton.ppm" && [ "$(vx_pixeles "$suelto" "$dir/seguidos_boton.ppm")" -gt 0 ]; }
    # The state now and at each quarter of the next half second.
    _vx_se_queda() {
        local i
        for i in 1 2 3; do
            "$1" || return 1
            [ "$i" = 3 ] || sleep 0.25
        done
    }
    _vx_espera() {  # abierta|cerrada WHAT
        vx_hasta "$limite" _vx_se_queda "_vx_$1" && return 0
        VX_CLICS_FALLO="$2: the page did not stay $( [ "$1" = abierta ] && echo open || echo closed) (where it differs from the closed page: $(vx_cambio "$cerrada" "$dir/seguidos_ahora.ppm" "$zona"))"
        return 1
    }
    # A press the program has shown: the button's pressed look.
    _vx_pulsa_visto() {  # WHAT
        xdotool mousemove "$x" "$y" mousedown 1
        vx_hasta "$limite" _vx_pulsado && return 0
        xdotool mouseup 1
        VX_CLICS_FALLO="$1: no frame showed the press"
        return 1
    }
    VX_CLICS_FALLO=""
    _vx_foto "$zona" "$cerrada" && _vx_foto "$boton" "$suelto" || { VX_CLICS_FALLO="screenshot failed"; return 1; }
    _vx_pulsa_visto "held, released and pressed again at once" || return 1
    vx_entre_frames "$pid" xdotool mouseup 1 mousedown 1
    _vx_espera abierta "held, then released and pressed again at once" || { xdotool mouseup 1; return 1; }
    xdotool mouseup 1
    _vx_espera cerrada "held, released and pressed again at once, held, released" || return 1
    vx_entre_frames "$pid" xdotool click 1 sleep 0.015 click 1
    xdotool sleep 0.3 click 1
    _vx_espera abierta "a double click, then a click" || return 1
    xdotool click 1
    _vx_espera cerrada "one click" || return 1
    vx_entre_frames "$pid" xdotool click 1 sleep 0.015 click 1 sleep 0.015 click 1
    _vx_espera abierta "a triple click" || return 1
    xdotool click 1
    _vx_espera cerrada "one click after the triple click" || return 1
    _vx_pulsa_visto "a click, then a right press elsewhere" || return 1
    vx_entre_frames "$pid" xdotool mouseup 1 mousemove "$ox" "$oy" mousedown 3
    xdotool sleep 0.05 mouseup 3
    _vx_espera abierta "a click, then a right press elsewhere" || return 1
    xdotool mousemove "$x" "$y" click 1
    _vx_espera cerrada "one click after the click and the right press" || return 1
}
