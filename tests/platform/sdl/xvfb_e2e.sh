#!/bin/bash
# The real tracker under a virtual X server, driven through X like a user would: it must open
# its 800 x 600 window, show its frame, take quick clicks (a press and its release between two
# frames; each click of a double or triple click), load a 4-channel module from the disk page and
# show its pattern rows each inside its band, take keys and mouse clicks without falling over, ask
# before leaving on Escape, and end cleanly when the question is answered with 'y'. Each step
# waits for what the program shows, up to a limit (VX_E2E_LIMITE seconds, 30), and fails when it
# does not come.
#   xvfb_e2e.sh TRACKER RUN_DIR
set -u
source "$(dirname "$0")/../../xvfb_lib.sh"
tracker=$1
rundir=$2

for herramienta in Xvfb xdotool import convert identify compare; do
    command -v "$herramienta" >/dev/null || { echo "missing $herramienta"; exit 1; }
done

limite=${VX_E2E_LIMITE:-30}
# Short: the start folder under it is shown on the disk page (see below).
trabajo=$(mktemp -d /tmp/vxe_XXXXXX)
pidx=""
pidt=""
limpia() {
    [ -n "$pidt" ] && kill "$pidt" 2>/dev/null && kill -CONT "$pidt" 2>/dev/null
    [ -n "$pidx" ] && kill "$pidx" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$trabajo"
}
trap limpia EXIT
falla() {
    echo "FAIL: $*"
    echo "--- tracker output:"
    cat "$trabajo/salida.txt" 2>/dev/null
    exit 1
}
vivo() { kill -0 "$pidt" 2>/dev/null; }

# As vx_hasta for the limit, but a condition that does not come fails the test, and so does the
# program's end while waiting.
espera() {  # WHAT COMMAND...
    local que=$1 fin=$(($(vx_ms) + limite * 1000))
    shift
    until "$@"; do
        vivo || falla "$que: the program ended"
        [ "$(vx_ms)" -lt "$fin" ] || falla "$que (waited $limite s)$(donde_cambia)"
        sleep 0.05
    done
}
# A rectangle of the screen now, into FILE.
zona() {  # WxH+X+Y FILE
    import -window root -crop "$1" +repage "$2" 2>/dev/null || falla "screenshot failed"
}
distinta() {  # WxH+X+Y REF PIXELS: the rectangle differs from REF in more than PIXELS pixels
    zona "$1" "$trabajo/ahora.ppm"
    [ "$(vx_pixeles "$2" "$trabajo/ahora.ppm")" -gt "$3" ]
}
igual() {  # WxH+X+Y REF: the rectangle shows REF
    zona "$1" "$trabajo/ahora.ppm"
    [ "$(vx_pixeles "$2" "$trabajo/ahora.ppm")" = 0 ]
}
espera_cambio() {  # WxH+X+Y REF WHAT [PIXELS]
    espera "$3: the screen did not change" distinta "$1" "$2" "${4:-0}"
}
# The rectangle the same twice a quarter of a second apart; its last picture is left in FILE.
# Where the last two differed goes to $trabajo/cambio.txt, for the failure's message.
quieta() {  # WxH+X+Y FILE
    sleep 0.25
    zona "$1" "$2"
    [ "$(vx_pixeles "$trabajo/previa.ppm" "$2")" = 0 ] && return 0
    vx_cambio "$trabajo/previa.ppm" "$2" "$1" >"$trabajo/cambio.txt"
    cp "$2" "$trabajo/previa.ppm"
    return 1
}
espera_quieta() {  # WxH+X+Y FILE WHAT
    zona "$1" "$trabajo/previa.ppm"
    espera "$3: the screen did not settle" quieta "$1" "$2"
    rm -f "$trabajo/cambio.txt"
}
donde_cambia() {
    [ -s "$trabajo/cambio.txt" ] && echo "; it kept changing in $(cat "$trabajo/cambio.txt")"
}

# A start directory of its own, as the program would be installed. The disk page shows the
# current folder in a line of 24 characters, and scrolls a longer path back and forth for as long
# as the page shows: this path ("/tmp/vxe_XXXXXX/inicio") stands still, so the screen can settle.
mkdir -p "$trabajo/inicio"
cp -r "$rundir"/. "$trabajo/inicio/"

# A 4-channel ProTracker module ("M.K."), every cell of its one pattern a C-3 of sample 1, so
# every pattern row on the screen carries text in every channel.
perl -e '
    print pack("a20", "four channels");
    print pack("a22 n C C n n", "square", 32, 0, 64, 0, 1);
    print pack("a22 n C C n n", "", 0, 0, 0, 0, 1) for 2 .. 31;
    print pack("C C", 1, 127), "\0" x 128, "M.K.";
    print pack("C4", 0x00, 0xD6, 0x10, 0x00) x (64 * 4);
    print pack("c64", map { $_ < 32 ? 100 : -100 } 0 .. 63);
' >"$trabajo/inicio/four.mod"

# The server picks a free display and writes its number. The default settings run full screen,
# so the screen is exactly the program's 800 x 600 mode and the screenshot is the whole screen.
vx_xvfb "$trabajo" 800x600
pidx=$VX_XVFB_PID
[ -s "$trabajo/display" ] || falla "Xvfb did not start: $(cat "$trabajo/xvfb.txt")"

# The suite runs with SDL's dummy video driver; this one test wants the real X driver.
(cd "$trabajo/inicio" && exec env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "$tracker") >"$trabajo/salida.txt" 2>&1 &
pidt=$!

ventana=$(timeout "$limite" xdotool search --sync --classname 'tracker-sdl' 2>/dev/null | head -n1)
[ -n "$ventana" ] || falla "no window appeared"
# SDL names its window a moment after creating it, and may make more than one of that class:
# any of them may carry the title, given a few seconds on a loaded machine.
titulo=""
titulado() {
    local v nombre
    for v in $(xdotool search --classname 'tracker-sdl' 2>/dev/null); do
        nombre=$(xdotool getwindowname "$v" 2>/dev/null)
        [ -n "$nombre" ] && titulo=$nombre
        [ "$nombre" = "V@xor Tracker beta 0.76w" ] && return 0
    done
    return 1
}
vx_hasta "$limite" titulado || falla "the window's title is '$titulo'"

# Everything but the clock and the CPU meter beside it, which change on their own.
sin_reloj=800x474+0+126
captura() {
    import -window root "png:$1" 2>/dev/null || falla "screenshot failed"
}
# The mean brightness of a screenshot, 0 (black) to 1.
brillo() {
    convert "$1" -colorspace Gray -format '%[fx:mean]' info:
}
# The fraction of pure black pixels inside a rectangle of a screenshot.
fraccion_negra() {  # picture WxH+X+Y
    convert "$1" -crop "$2" +repage -colorspace Gray -threshold 0 -format '%[fx:1-mean]' info:
}
# The frame: 800 x 600 and not a black screen. After the opening wipe the pages lay their skin
# backgrounds over the whole screen: the upper pages show panels and labels (many colours), and
# the pattern page's ground covers the lower area (no bare black left there).
comprueba_pantalla() {
    local foto=$1
    [ "$(identify -format '%w %h' "$foto")" = "800 600" ] || falla "screen is $(identify -format '%w x %h' "$foto")"
    local b
    b=$(brillo "$foto")
    awk -v b="$b" 'BEGIN { exit !(b > 0.02) }' || falla "the screen is black (mean $b)"
}
comprueba_frame() {
    local foto=$1
    comprueba_pantalla "$foto"
    local colores
    colores=$(convert "$foto" -crop 800x248+0+0 +repage -format '%k' info:)
    [ "$colores" -ge 5 ] || falla "the upper pages show only $colores colours"
    local negro
    negro=$(fraccion_negra "$foto" 800x320+0+260)
    awk -v f="$negro" 'BEGIN { exit !(f < 0.5) }' || falla "the lower area is bare (black fraction $negro)"
}

# The opening wipe, then the frame: the screen at rest and not black.
primer_frame() {
    quieta $sin_reloj "$trabajo/uno_quieta.ppm" || return 1
    captura "$trabajo/uno.png"
    awk -v b="$(brillo "$trabajo/uno.png")" 'BEGIN { exit !(b > 0.02) }'
}
zona $sin_reloj "$trabajo/previa.ppm"
espera "the first frame" primer_frame
comprueba_frame "$trabajo/uno.png"

# A move, then a press and its release a few tens of milliseconds apart, as a hand does. The
# program takes the press where X says it happened.
pulsa() {  # x y [button]
    xdotool mousemove "$1" "$2" mousedown "${3:-1}" sleep 0.05 mouseup "${3:-1}"
}
# A click that must change what a rectangle shows.
pulsa_cambia() {  # x y WxH+X+Y WHAT [PIXELS]
    zona "$3" "$trabajo/antes.ppm"
    pulsa "$1" "$2"
    espera_cambio "$3" "$trabajo/antes.ppm" "$4" "${5:-0}"
}
# The number of colours in a rectangle of a screenshot.
colores() {  # picture WxH+X+Y
    convert "$1" -crop "$2" +repage -format '%k' info:
}

# Quick clicks, each press sent with its release with nothing between: "Instr. Ed" in the menu
# opens the instrument editor over the pattern, and closes it again. Every one must reach the
# program, also when the press and release come between two of its frames. A click that shows
# nothing within 10 seconds is counted lost, and the next one is made.
patron=800x352+0+248
zona $patron "$trabajo/cerrada.ppm"
xdotool mousemove 474 131
abierta=0
llegados=0
for _ in $(seq 20); do
    xdotool mousedown 1 mouseup 1
    if [ "$abierta" = 0 ]; then
        vx_hasta 10 distinta $patron "$trabajo/cerrada.ppm" 1000 && abierta=1 && llegados=$((llegados + 1))
    else
        vx_hasta 10 igual $patron "$trabajo/cerrada.ppm" && abierta=0 && llegados=$((llegados + 1))
    fi
    vivo || falla "the program ended during the quick clicks"
done
echo "quick clicks: $llegados of 20 reached the program"
[ "$llegados" = 20 ] || falla "only $llegados of 20 quick clicks opened or closed the instrument editor"
# Clicks in quick succession, each counted once whatever the frames: a release and a new press
# together, a double and a triple click, a click and a right press elsewhere.
# "Instr. Ed" shows a pressed look while held; the right button's press elsewhere goes to the
# empty pattern area.
vx_clics_seguidos 474 131 88x16+431+124 $patron 400 300 "$trabajo" "$limite" "$pidt" ||
    falla "clicks in quick succession: $VX_CLICS_FALLO"
vivo || falla "the program ended during the clicks in quick succession"

# The 4-channel module from the disk page: "Disc op" in the right-hand menu (the page's "Load"
# and "Exit" buttons show), then its row under the two folder rows ("..", "Skins"): the pattern's
# header shows four channels instead of ten. The pattern view then shows it with the cursor on
# row 0: screen rows 13 to 26 hold pattern rows 0 to 13.
pulsa_cambia 470 114 75x45+85+73 "Disc op"
pulsa_cambia 300 44 500x15+0+246 "loading the module"
espera_quieta $patron "$trabajo/patron.ppm" "the module's pattern"
captura "$trabajo/patron.png"
vivo || falla "the program ended loading a module"
# Each pattern row keeps to its 13-pixel band: inside the first channel's note column (left of
# the cursor box's edge) the band's top and bottom pixel rows are plain ground, untouched by the
# glyphs, while the rows between carry text. Screen row 0 is the channel-number header.
for i in $(seq 1 26); do
    y=$((248 + 13 * i))
    for borde in "$y" "$((y + 12))"; do
        n=$(colores "$trabajo/patron.png" "80x1+34+$borde")
        [ "$n" -eq 1 ] || falla "pattern row $i: glyphs reach the band's edge row y $borde ($n colours)"
    done
    if [ "$i" -ge 13 ]; then
        n=$(colores "$trabajo/patron.png" "80x11+34+$((y + 1))")
        [ "$n" -ge 2 ] || falla "pattern row $i shows no note"
        # The line number after the fourth channel, whole at the right edge.
        n=$(colores "$trabajo/patron.png" "22x11+778+$((y + 1))")
        [ "$n" -ge 2 ] || falla "pattern row $i has no line number at the right edge"
    fi
done

# Keys and clicks through X (the full-screen program holds the keyboard). None of them may stop
# the program. Space turns recording on, which frames the screen in red; the screen then settles.
zona $sin_reloj "$trabajo/sin_teclas.ppm"
xdotool key --delay 30 a s d Return space Up Down F1 minus BackSpace
pulsa 400 300
pulsa 10 10 3
xdotool mousemove 700 500 mousedown 1 mousemove 710 510 mouseup 1
espera_cambio $sin_reloj "$trabajo/sin_teclas.ppm" "the keys"
espera_quieta $sin_reloj "$trabajo/teclas.ppm" "the keys and clicks"
captura "$trabajo/dos.png"
vivo || falla "the program ended after keys and clicks"
comprueba_frame "$trabajo/dos.png"

# Escape opens the exit question; the program keeps running. Escape again closes it, 'n'
# answers "no": neither leaves. The question's box lies over the menus.
pregunta=185x50+345+205
zona $pregunta "$trabajo/sin_pregunta.ppm"
pregunta() {  # WHAT
    xdotool key Escape
    espera_cambio $pregunta "$trabajo/sin_pregunta.ppm" "$1: no exit question" 1000
}
sin_pregunta() {  # WHAT
    espera "$1 did not close the exit question" igual $pregunta "$trabajo/sin_pregunta.ppm"
}
pregunta "the first Escape"
vivo || falla "the program ended on the first Escape"
xdotool key Escape
sin_pregunta "Escape"
vivo || falla "the program ended when Escape closed the question"
pregunta "Escape"
xdotool key n
sin_pregunta "'n'"
vivo || falla "the program ended on 'n'"
captura "$trabajo/dos.png"
comprueba_frame "$trabajo/dos.png"

# Asked again and answered 'y': the closing wipe slides the loading picture over the screen, the
# program waits a moment on it, shuts down in order and ends 0. The screenshot is taken while
# it waits, so it must differ from the running frame.
pregunta "Escape"
xdotool key y
cortina() {
    import -window root "png:$trabajo/tres.png" 2>/dev/null || return 1
    vivo || falla "the program ended before its closing wipe and pause"
    distintos=$(vx_pixeles "$trabajo/dos.png" "$trabajo/tres.png")
    # The wipe covers a fifth of the screen at least, far more than the question's box.
    [ "$distintos" -gt 100000 ]
}
vx_hasta "$limite" cortina
comprueba_pantalla "$trabajo/tres.png"
awk -v d="$distintos" 'BEGIN { exit !(d > 100000) }' || falla "the closing wipe did not change the screen ($distintos pixels)"
vx_hasta "$limite" eval '! vivo' || falla "the program did not end after 'y'"
wait "$pidt"
codigo=$?
pidt=""
[ "$codigo" -eq 0 ] || falla "exit code $codigo"
grep -q "V@xor Tracker beta 0.76w" "$trabajo/salida.txt" || falla "no start-up notice"
echo "PASS"
