# Helpers for tests that run the Windows tracker under wine on a private virtual X server and
# drive it through X. Source this file, then:
#   vx_e2e_prepara TRACKER_EXE RUN_DIR [SCREEN]   a start folder of its own (RUN_DIR's data pack,
#                                                 skin, "V@xor.cfg", "Keyb.cfg", and a Plugins
#                                                 folder beside TRACKER_EXE if there is one), an
#                                                 X server of SCREEN (800x600) at 24 bits
#   vx_e2e_cfg KEY [VALUE]      sets the configuration line "#KEY VALUE" ("#KEY " for a flag)
#   vx_e2e_sin_cfg KEY          removes it (a flag off)
#   vx_e2e_arranca [VAR=VALUE...]  starts the program in the background (VX_E2E_PID)
#   vx_e2e_espera_ventana       waits for its window (VX_E2E_VENTANA)
#   vx_e2e_espera_frame FILE    waits until the screen is the same twice, then keeps it in FILE
#   vx_e2e_pulsa X Y [BUTTON]   a press and release with a pause between, as a hand does
#   vx_e2e_espera_fin [SECONDS] waits for the program to end (VX_E2E_CODIGO, 124 if it did not)
#   vx_e2e_dialogos             what the program showed in message boxes, one "[title] text" each
#   vx_e2e_diferencias A B [WxH+X+Y...]  pixels that differ, with the named rectangles left out
#   vx_e2e_falla TEXT           reports and ends the test
# The program runs with VX_DIALOGOS set, so its message boxes are written to a file instead of
# waiting for a click. VX_WINEPREFIX names the wine prefix (cmake/wine-run.sh).

VX_E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
VX_E2E_WINE=$VX_E2E_LIB_DIR/../../cmake/wine-run.sh
VX_E2E_PID=""
VX_E2E_XVFB=""
VX_E2E_CODIGO=""

vx_e2e_limpia() {
    [ -n "$VX_E2E_PID" ] && kill "$VX_E2E_PID" 2>/dev/null
    [ -n "$VX_E2E_XVFB" ] && kill "$VX_E2E_XVFB" 2>/dev/null
    wait 2>/dev/null
    [ -n "${VX_E2E_DIR:-}" ] && [ -z "${VX_E2E_CONSERVA:-}" ] && rm -rf "$VX_E2E_DIR"
}

vx_e2e_falla() {
    echo "FAIL: $*"
    echo "--- message boxes:"
    cat "$VX_E2E_DIR/dialogos.txt" 2>/dev/null
    echo "--- program output (last lines):"
    grep -v '^ALSA' "$VX_E2E_DIR/salida.txt" 2>/dev/null | tail -n 20
    exit 1
}

vx_e2e_prepara() {
    local exe=$1 rundir=$2 pantalla=${3:-800x600}
    for herramienta in Xvfb xdotool import convert compare; do
        command -v "$herramienta" >/dev/null || { echo "missing $herramienta"; exit 1; }
    done
    VX_E2E_DIR=$(mktemp -d /tmp/vx_wine_e2e_XXXXXX)
    trap vx_e2e_limpia EXIT
    VX_E2E_INICIO=$VX_E2E_DIR/inicio
    mkdir -p "$VX_E2E_INICIO" "$VX_E2E_DIR/home"
    cp -r "$rundir"/. "$VX_E2E_INICIO/"
    rm -f "$VX_E2E_INICIO"/*.exe
    cp "$exe" "$VX_E2E_INICIO/tracker.exe"
    [ -d "$(dirname "$exe")/Plugins" ] && cp -r "$(dirname "$exe")/Plugins" "$VX_E2E_INICIO/"
    # A sound device for wine that writes to nothing, so the outputs that need one start.
    printf 'pcm.!default {\n  type file\n  slave.pcm "null"\n  file "/dev/null"\n  format "raw"\n}\n' \
        >"$VX_E2E_DIR/home/.asoundrc"
    Xvfb -displayfd 3 -screen 0 "${pantalla}x24" -nolisten tcp 3>"$VX_E2E_DIR/display" 2>"$VX_E2E_DIR/xvfb.txt" &
    VX_E2E_XVFB=$!
    for _ in $(seq 100); do [ -s "$VX_E2E_DIR/display" ] && break; sleep 0.1; done
    [ -s "$VX_E2E_DIR/display" ] || vx_e2e_falla "Xvfb did not start: $(cat "$VX_E2E_DIR/xvfb.txt")"
    export DISPLAY=":$(head -n1 "$VX_E2E_DIR/display")"
    export VX_DIALOGOS=$VX_E2E_DIR/dialogos.txt
}

vx_e2e_cfg() {
    local clave=$1 valor=${2:-}
    local cfg=$VX_E2E_INICIO/V@xor.cfg
    sed -i "/^#$clave[ \t]/d; /^#$clave\$/d" "$cfg"
    printf '#%s %s\n' "$clave" "$valor" >>"$cfg"
}

vx_e2e_sin_cfg() {
    sed -i "/^#$1[ \t]/d; /^#$1\$/d" "$VX_E2E_INICIO/V@xor.cfg"
}

vx_e2e_arranca() {
    VX_E2E_CODIGO=""
    (cd "$VX_E2E_INICIO" && exec env HOME="$VX_E2E_DIR/home" "$@" "$VX_E2E_WINE" ./tracker.exe) \
        >>"$VX_E2E_DIR/salida.txt" 2>&1 &
    VX_E2E_PID=$!
}

vx_e2e_espera_ventana() {
    VX_E2E_VENTANA=""
    for _ in $(seq 300); do
        VX_E2E_VENTANA=$(xdotool search --name '^V@xor Tracker beta 0.76w$' 2>/dev/null | head -n1)
        [ -n "$VX_E2E_VENTANA" ] && return 0
        kill -0 "$VX_E2E_PID" 2>/dev/null || vx_e2e_falla "the program ended before its window appeared"
        sleep 0.1
    done
    vx_e2e_falla "no window appeared"
}

vx_e2e_captura() {
    import -window root "png:$1" 2>/dev/null || vx_e2e_falla "screenshot failed"
}

# The opening effect takes a few seconds (longer in a window); the frame is there once the screen
# stays the same for a second, apart from the clock.
vx_e2e_espera_frame() {
    local foto=$1 previa=$VX_E2E_DIR/previa.png
    vx_e2e_captura "$previa"
    for _ in $(seq 30); do
        sleep 1
        kill -0 "$VX_E2E_PID" 2>/dev/null || vx_e2e_falla "the program ended while starting"
        vx_e2e_captura "$foto"
        local n
        n=$(vx_e2e_diferencias "$previa" "$foto" 800x60+0+95)
        [ "$n" = 0 ] && [ "$(convert "$foto" -format '%[fx:mean>0.02]' info:)" = 1 ] && return 0
        cp "$foto" "$previa"
    done
    VX_E2E_CONSERVA=1
    vx_e2e_falla "the screen never settled (last two pictures in $VX_E2E_DIR)"
}

vx_e2e_pulsa() {
    # The program takes the pointer's place from its own frame: a press sent with the move may be
    # read where the pointer was before (on the button just pressed, which it presses again).
    xdotool mousemove "$1" "$2"
    sleep 0.15
    xdotool mousedown "${3:-1}"
    sleep 0.2
    xdotool mouseup "${3:-1}"
    sleep 0.3
}

vx_e2e_espera_fin() {
    local limite=${1:-20}
    for _ in $(seq $((limite * 10))); do
        kill -0 "$VX_E2E_PID" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$VX_E2E_PID" 2>/dev/null; then
        VX_E2E_CODIGO=124
        return
    fi
    wait "$VX_E2E_PID"
    VX_E2E_CODIGO=$?
    VX_E2E_PID=""
}

vx_e2e_dialogos() { cat "$VX_E2E_DIR/dialogos.txt" 2>/dev/null; }

# Differing pixels of two screenshots; each WxH+X+Y rectangle is painted over in both first.
vx_e2e_diferencias() {
    local a=$1 b=$2
    shift 2
    local tapa=()
    for r in "$@"; do
        local w=${r%%x*} resto=${r#*x}
        local h=${resto%%+*} x y
        x=$(echo "$r" | cut -d+ -f2)
        y=$(echo "$r" | cut -d+ -f3)
        tapa+=(-draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))")
    done
    convert "$a" -fill magenta "${tapa[@]}" "$VX_E2E_DIR/da.png"
    convert "$b" -fill magenta "${tapa[@]}" "$VX_E2E_DIR/db.png"
    compare -metric AE "$VX_E2E_DIR/da.png" "$VX_E2E_DIR/db.png" null: 2>&1 | cut -d' ' -f1
}

# The colours a 16-bit (5-6-5) screen can hold: wine and SDL widen them to 24 bits differently.
vx_e2e_a565() {
    convert "$1" -depth 8 -channel R -evaluate and 248 -channel G -evaluate and 252 -channel B \
        -evaluate and 248 +channel "$2"
}

# A click that must change what a rectangle of the screen shows (a page opening, a song loading):
# it is tried again when the picture stays the same, since a click that lands while the program
# is busy may be lost.
#   vx_e2e_pulsa_cambia X Y WxH+X+Y WHAT
vx_e2e_pulsa_cambia() {
    local x=$1 y=$2 zona=$3 que=$4 antes=$VX_E2E_DIR/antes_pulsa.png despues=$VX_E2E_DIR/despues_pulsa.png
    vx_e2e_captura "$antes"
    convert "$antes" -crop "$zona" +repage "$antes"
    for _ in 1 2 3; do
        vx_e2e_pulsa "$x" "$y"
        for _ in $(seq 10); do
            sleep 0.5
            vx_e2e_captura "$despues"
            convert "$despues" -crop "$zona" +repage "$despues"
            [ "$(compare -metric AE "$antes" "$despues" null: 2>&1 | cut -d' ' -f1)" != 0 ] && return 0
        done
    done
    vx_e2e_falla "$que: the screen did not change"
}
