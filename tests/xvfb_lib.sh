# Shell helpers for the runs that watch a program on a virtual X server: the end-to-end tests of
# both trackers and the benchmarks that click on them. Source this file, then:
#   vx_ms                         milliseconds on a clock of the shell's own
#   vx_hasta SECONDS COMMAND...   runs COMMAND until it succeeds (0) or SECONDS pass (1), looking
#                                 every VX_PASO seconds (0.05)
#   vx_pixeles A B                the pixels in which two pictures of one size differ
#   vx_xvfb DIR SIZE              an X server of SIZE (WxH) at 24 bits on a free display, its
#                                 number in DIR/display and its messages in DIR/xvfb.txt; sets
#                                 VX_XVFB_PID and exports DISPLAY; 1 when it did not start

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
