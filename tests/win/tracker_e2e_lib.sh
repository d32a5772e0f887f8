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
#   vx_e2e_pulsa X Y [BUTTON]   a move, then a press and its release 50 ms apart, as a hand does
#   vx_hasta, vx_ms, vx_pixeles  from ../xvfb_lib.sh
#   vx_e2e_espera WHAT COMMAND...  runs COMMAND until it succeeds; fails with WHAT after
#                               VX_E2E_LIMITE seconds, or at once if the program ended
#   vx_e2e_zona WxH+X+Y FILE    that rectangle of the screen now, into FILE
#   vx_e2e_espera_cambio WxH+X+Y REF WHAT [PIXELS]  waits until the rectangle differs from REF (a
#                               picture of it) in more than PIXELS (0) pixels
#   vx_e2e_espera_igual WxH+X+Y REF WHAT  waits until the rectangle shows REF again
#   vx_e2e_espera_quieta WxH+X+Y FILE WHAT  waits until it shows the same twice, kept in FILE
#   vx_e2e_pulsa_cambia X Y WxH+X+Y WHAT [PIXELS]  a click that must change what the
#                               rectangle shows (in more than PIXELS pixels)
#   vx_e2e_clics_rapidos X Y WxH+X+Y N  N quick clicks on a button that opens and closes a page
#   vx_e2e_pregunta_salida [X Y]  Escape, and waits for the exit question (X Y: the frame's place)
#   vx_e2e_espera_sin_pregunta WHAT [X Y]  waits for the question to close again
#   vx_e2e_sale WHAT [X Y]      Escape and 'y': the program must end with 0
#   vx_e2e_espera_fin [SECONDS] waits for the program to end (VX_E2E_CODIGO, 124 if it did not)
#   vx_e2e_dialogos             what the program showed in message boxes, one "[title] text" each
#   vx_e2e_diferencias A B [WxH+X+Y...]  pixels that differ, with the named rectangles left out
#   vx_e2e_falla TEXT           reports and ends the test
# The program runs with VX_DIALOGOS set, so its message boxes are written to a file instead of
# waiting for a click. VX_WINEPREFIX names the wine prefix (cmake/wine-run.sh).
# Nothing here clicks twice or sleeps in the hope that the program is done: each step waits for
# what the program shows, up to a limit, and a step that never shows fails the test.

VX_E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$VX_E2E_LIB_DIR/../xvfb_lib.sh"
VX_E2E_WINE=$VX_E2E_LIB_DIR/../../cmake/wine-run.sh
VX_E2E_PID=""
VX_E2E_XVFB=""
VX_E2E_CODIGO=""
# How long a step may take to show: a frame takes a sixtieth of a second, a song or library
# loads in a fraction of one, but wine on a loaded two-core machine can take many times that.
VX_E2E_LIMITE=${VX_E2E_LIMITE:-30}

vx_e2e_limpia() {
    # Continued too, in case the run ended while the program was frozen (vx_entre_frames).
    [ -n "$VX_E2E_PID" ] && kill "$VX_E2E_PID" 2>/dev/null && kill -CONT "$VX_E2E_PID" 2>/dev/null
    [ -n "$VX_E2E_XVFB" ] && kill "$VX_E2E_XVFB" 2>/dev/null
    wait 2>/dev/null
    [ -n "${VX_E2E_DIR:-}" ] && [ -z "${VX_E2E_CONSERVA:-}" ] && rm -rf "$VX_E2E_DIR"
}

vx_e2e_falla() {
    echo "FAIL: $*"
    # What the screen showed then, beside the pictures kept for a look.
    [ -n "${VX_E2E_CONSERVA:-}" ] && import -window root "png:$VX_E2E_DIR/fallo.png" 2>/dev/null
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
    vx_xvfb "$VX_E2E_DIR" "$pantalla"
    VX_E2E_XVFB=$VX_XVFB_PID
    [ -s "$VX_E2E_DIR/display" ] || vx_e2e_falla "Xvfb did not start: $(cat "$VX_E2E_DIR/xvfb.txt")"
    export VX_E2E_SESION=$VX_E2E_DIR
    export VX_DIALOGOS=$VX_E2E_DIR/dialogos.txt
    # Helpers that a test runs under wine before the program get this run's wine too.
    vx_e2e_wine_propio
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

# Wine's server and its desktop process (explorer.exe /desktop) serve every program of the wine
# prefix; the desktop stays a few seconds after its last program, and the test stage keeps one
# server for its whole run. Left from an earlier run on another X server, they would be shared by
# the tracker on this one, which no user's session does: they still hold that screen's size, so
# full screen finds no 800 x 600 mode on a screen of another size and falls back to a window, and
# under the old desktop wine loses the tracker's window when a pop-up of it closes. So the program
# starts with wine processes of this run only: the others are ended first. These tests run alone
# (RUN_SERIAL), so those belong to runs that are over. A display's number cannot tell them apart
# (the next X server takes the number the last one gave back): the wine processes this run starts
# carry the run's own folder (VX_E2E_SESION) instead.
vx_e2e_wine_ajeno() {
    local p entorno prefijo=${VX_WINEPREFIX:-}
    [ -n "$prefijo" ] || return 1
    for p in $(pgrep -f 'wineserver|explorer.exe'); do
        entorno=$(tr '\0' '\n' 2>/dev/null <"/proc/$p/environ") || continue
        grep -qxF "WINEPREFIX=$prefijo" <<<"$entorno" || continue
        grep -qxF "VX_E2E_SESION=$VX_E2E_DIR" <<<"$entorno" || return 0
    done
    return 1
}
vx_e2e_sin_wine_ajeno() { ! vx_e2e_wine_ajeno; }
vx_e2e_wine_propio() {
    vx_e2e_wine_ajeno || return 0
    local servidor=/usr/lib/wine/wineserver64
    [ -x "$servidor" ] || servidor=wineserver
    WINEPREFIX=$VX_WINEPREFIX "$servidor" -k >/dev/null 2>&1
    vx_hasta "$VX_E2E_LIMITE" vx_e2e_sin_wine_ajeno ||
        vx_e2e_falla "wine's server or desktop process of an earlier run did not end"
}

vx_e2e_arranca() {
    vx_e2e_wine_propio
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
    vx_e2e_falla "the screen never settled, it kept changing in $(vx_cambio "$VX_E2E_DIR/da.png" "$VX_E2E_DIR/db.png") (last two pictures in $VX_E2E_DIR)"
}

# A move, then a press and its release a few tens of milliseconds apart. The program takes the
# press where X says it happened, so nothing needs to wait between the move and the press.
vx_e2e_pulsa() {
    xdotool mousemove "$1" "$2" mousedown "${3:-1}" sleep 0.05 mouseup "${3:-1}"
}

# As vx_hasta for VX_E2E_LIMITE seconds, but a condition that does not come fails the test,
# and so does the program's end while waiting. The pictures are kept for a look; a wait for a
# settled screen says where it kept changing.
vx_e2e_espera() {  # WHAT COMMAND...
    local que=$1 fin=$(($(vx_ms) + VX_E2E_LIMITE * 1000))
    shift
    until "$@"; do
        if [ -n "$VX_E2E_PID" ] && ! kill -0 "$VX_E2E_PID" 2>/dev/null; then
            vx_e2e_falla "$que: the program ended"
        fi
        if [ "$(vx_ms)" -ge "$fin" ]; then
            VX_E2E_CONSERVA=1
            local donde=""
            [ -s "$VX_E2E_DIR/cambio.txt" ] && donde="; it kept changing in $(cat "$VX_E2E_DIR/cambio.txt")"
            vx_e2e_falla "$que (waited $VX_E2E_LIMITE s$donde; pictures in $VX_E2E_DIR)"
        fi
        sleep 0.05
    done
}

vx_e2e_zona() {  # WxH+X+Y FILE
    import -window root -crop "$1" +repage "$2" 2>/dev/null || vx_e2e_falla "screenshot failed"
}

# Whether the rectangle now differs from REF in more than PIXELS pixels, or is REF.
vx_e2e_distinta() {  # WxH+X+Y REF PIXELS
    vx_e2e_zona "$1" "$VX_E2E_DIR/ahora.ppm"
    [ "$(vx_pixeles "$2" "$VX_E2E_DIR/ahora.ppm")" -gt "$3" ]
}
vx_e2e_igual() {  # WxH+X+Y REF
    vx_e2e_zona "$1" "$VX_E2E_DIR/ahora.ppm"
    [ "$(vx_pixeles "$2" "$VX_E2E_DIR/ahora.ppm")" = 0 ]
}

vx_e2e_espera_cambio() {  # WxH+X+Y REF WHAT [PIXELS]
    vx_e2e_espera "$3: the screen did not change" vx_e2e_distinta "$1" "$2" "${4:-0}"
}

vx_e2e_espera_igual() {  # WxH+X+Y REF WHAT
    vx_e2e_espera "$3: the screen did not show it" vx_e2e_igual "$1" "$2"
}

# Until the rectangle shows the same twice a quarter of a second apart; the last picture of it is
# left in FILE. For a step whose change is drawn over a few frames.
vx_e2e_espera_quieta() {  # WxH+X+Y FILE WHAT
    vx_e2e_zona "$1" "$VX_E2E_DIR/previa_zona.ppm"
    vx_e2e_espera "$3: the screen did not settle" vx_e2e_quieta "$1" "$2"
    rm -f "$VX_E2E_DIR/cambio.txt"
}
vx_e2e_quieta() {  # WxH+X+Y FILE
    sleep 0.25
    vx_e2e_zona "$1" "$2"
    [ "$(vx_pixeles "$VX_E2E_DIR/previa_zona.ppm" "$2")" = 0 ] && return 0
    vx_cambio "$VX_E2E_DIR/previa_zona.ppm" "$2" "$1" >"$VX_E2E_DIR/cambio.txt"
    cp "$2" "$VX_E2E_DIR/previa_zona.ppm"
    return 1
}

# A click that must change what a rectangle of the screen shows (a page opening, a song loading):
# it is made once, and the change must follow.
vx_e2e_pulsa_cambia() {  # X Y WxH+X+Y WHAT [PIXELS]
    local antes=$VX_E2E_DIR/antes_pulsa.ppm
    vx_e2e_zona "$3" "$antes"
    vx_e2e_pulsa "$1" "$2"
    vx_e2e_espera_cambio "$3" "$antes" "$4" "${5:-0}"
}

# Quick clicks on a button that opens a page over the rectangle and closes it again: each press
# goes out with its release, with nothing between, as fast as X takes them, and each must open or
# close the page before the next is made. A click that does not arrive within VX_E2E_LIMITE_CLIC
# seconds is counted lost and the next one is made; the test fails unless all of them arrived.
# The rectangle must show the page closed, and at rest, when this starts.
vx_e2e_clics_rapidos() {  # X Y WxH+X+Y N
    local x=$1 y=$2 zona=$3 n=$4 cerrada=$VX_E2E_DIR/rapido_cerrada.ppm
    local abierta=0 llegados=0 i
    vx_e2e_zona "$zona" "$cerrada"
    xdotool mousemove "$x" "$y"
    for i in $(seq "$n"); do
        xdotool mousedown 1 mouseup 1
        if [ "$abierta" = 0 ]; then
            vx_hasta "${VX_E2E_LIMITE_CLIC:-10}" vx_e2e_distinta "$zona" "$cerrada" 1000 && abierta=1 && llegados=$((llegados + 1))
        else
            vx_hasta "${VX_E2E_LIMITE_CLIC:-10}" vx_e2e_igual "$zona" "$cerrada" && abierta=0 && llegados=$((llegados + 1))
        fi
        kill -0 "$VX_E2E_PID" 2>/dev/null || vx_e2e_falla "the program ended during the quick clicks"
    done
    echo "quick clicks: $llegados of $n reached the program"
    [ "$llegados" = "$n" ] || vx_e2e_falla "only $llegados of $n quick clicks opened or closed the page"
    # An odd count leaves the page open; the caller goes on with the screen as it was.
    [ "$abierta" = 0 ] || vx_e2e_falla "the quick clicks left the page open"
}

# Escape, and the exit question must show: its box lies over the menus, which stay still while a
# song plays. The question is left open.
vx_e2e_pregunta_salida() {  # [X Y]: the frame's place on the X screen
    local zona="185x50+$((${1:-0} + 345))+$((${2:-0} + 205))" antes=$VX_E2E_DIR/sin_pregunta.ppm
    vx_e2e_zona "$zona" "$antes"
    xdotool key Escape
    vx_e2e_espera_cambio "$zona" "$antes" "Escape showed no exit question" 1000
}

# After an answer that keeps the program running, the menus show again as before the question.
vx_e2e_espera_sin_pregunta() {  # WHAT [X Y]
    vx_e2e_espera_igual "185x50+$((${2:-0} + 345))+$((${3:-0} + 205))" "$VX_E2E_DIR/sin_pregunta.ppm" \
        "$1 did not close the exit question"
}

# The exit question answered 'y': the program must end, with 0.
vx_e2e_sale() {  # WHAT [X Y]
    vx_e2e_pregunta_salida "${2:-0}" "${3:-0}"
    xdotool key y
    vx_e2e_espera_fin "$VX_E2E_LIMITE"
    [ "$VX_E2E_CODIGO" = 0 ] || vx_e2e_falla "$1: exit code $VX_E2E_CODIGO after 'y'"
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
