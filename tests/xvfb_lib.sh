# Shell helpers for the runs that watch a program on a virtual X server: the end-to-end tests of
# both trackers and the benchmarks that click on them. Source this file, then:
#   vx_ms                         milliseconds on a clock of the shell's own
#   vx_hasta SECONDS COMMAND...   runs COMMAND until it succeeds (0) or SECONDS pass (1), looking
#                                 every VX_PASO seconds (0.05)
#   vx_pixeles A B                the pixels in which two pictures of one size differ
#   vx_xvfb DIR SIZE              an X server of SIZE (WxH) at 24 bits on a free display, its
#                                 number in DIR/display and its messages in DIR/xvfb.txt; sets
#                                 VX_XVFB_PID and exports DISPLAY; 1 when it did not start
#   vx_clics_seguidos X Y WxH+X+Y DIR SECONDS  clicks in quick succession on a button that opens
#                                 a page over the rectangle and closes it again (see below); 1,
#                                 with the reason in VX_CLICS_FALLO, when one of them was lost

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

# Clicks in quick succession on a button that opens a page over the rectangle and closes it again
# (each click toggles it as it is released); the page must be closed, and at rest, when this
# starts, and is closed again when this ends. Each sequence must end with the page as its count of
# clicks leaves it:
#  - pressed and held, released and pressed again at once (the page opens), held, released: two
#    clicks, the page closed again;
#  - a double click 15 ms apart, then after a pause one click: three clicks, the page open;
#  - a triple click 15 ms apart: the page open.
# The program takes the changes in order, so the page shows its last state once the last click is
# taken: each wait is for that state, kept for half a second (thirty frames), up to SECONDS.
vx_clics_seguidos() {  # X Y WxH+X+Y DIR SECONDS
    local x=$1 y=$2 zona=$3 dir=$4 limite=$5 cerrada=$4/seguidos_cerrada.ppm
    _vx_zona() { import -window root -crop "$zona" +repage "$1" 2>/dev/null; }
    _vx_abierta() { _vx_zona "$dir/seguidos_ahora.ppm" && [ "$(vx_pixeles "$cerrada" "$dir/seguidos_ahora.ppm")" -gt 1000 ]; }
    _vx_cerrada() { _vx_zona "$dir/seguidos_ahora.ppm" && [ "$(vx_pixeles "$cerrada" "$dir/seguidos_ahora.ppm")" = 0 ]; }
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
        VX_CLICS_FALLO="$2: the page did not stay $( [ "$1" = abierta ] && echo open || echo closed)"
        return 1
    }
    VX_CLICS_FALLO=""
    _vx_zona "$cerrada" || { VX_CLICS_FALLO="screenshot failed"; return 1; }
    xdotool mousemove "$x" "$y" mousedown 1 sleep 0.25 mouseup 1 mousedown 1
    vx_hasta "$limite" _vx_abierta || {
        xdotool mouseup 1
        VX_CLICS_FALLO="a release followed at once by a new press did not open the page"
        return 1
    }
    xdotool sleep 0.25 mouseup 1
    _vx_espera cerrada "held, released and pressed again at once, held, released" || return 1
    xdotool click --repeat 2 --delay 15 1 sleep 0.3 click 1
    _vx_espera abierta "a double click, then a click" || return 1
    xdotool click 1
    _vx_espera cerrada "one click" || return 1
    xdotool click --repeat 3 --delay 15 1
    _vx_espera abierta "a triple click" || return 1
    xdotool click 1
    _vx_espera cerrada "one click after the triple click" || return 1
}
