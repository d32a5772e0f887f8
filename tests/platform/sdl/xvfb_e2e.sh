#!/bin/bash
# The real tracker under a virtual X server, driven through X like a user would: it must open
# its 800 x 600 window, show its frame, load a 4-channel module from the disk page and show its
# pattern rows each inside its band, take keys and mouse clicks without falling over, ask
# before leaving on Escape, and end cleanly when the question is answered with 'y'.
#   xvfb_e2e.sh TRACKER RUN_DIR
set -u
tracker=$1
rundir=$2

for herramienta in Xvfb xdotool import convert identify compare; do
    command -v "$herramienta" >/dev/null || { echo "missing $herramienta"; exit 1; }
done

trabajo=$(mktemp -d /tmp/vx_xvfb_XXXXXX)
pidx=""
pidt=""
limpia() {
    [ -n "$pidt" ] && kill "$pidt" 2>/dev/null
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

# A start directory of its own, as the program would be installed.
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
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$trabajo/display" 2>"$trabajo/xvfb.txt" &
pidx=$!
for _ in $(seq 100); do [ -s "$trabajo/display" ] && break; sleep 0.1; done
[ -s "$trabajo/display" ] || falla "Xvfb did not start: $(cat "$trabajo/xvfb.txt")"
export DISPLAY=":$(head -n1 "$trabajo/display")"

# The suite runs with SDL's dummy video driver; this one test wants the real X driver.
(cd "$trabajo/inicio" && exec env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "$tracker") >"$trabajo/salida.txt" 2>&1 &
pidt=$!

ventana=$(timeout 20 xdotool search --sync --classname 'tracker-sdl' 2>/dev/null | head -n1)
[ -n "$ventana" ] || falla "no window appeared"
# SDL names its window a moment after creating it, and may make more than one of that class:
# any of them may carry the title, given a few seconds on a loaded machine.
titulo=""
for _ in $(seq 100); do
    for v in $(xdotool search --classname 'tracker-sdl' 2>/dev/null); do
        nombre=$(xdotool getwindowname "$v" 2>/dev/null)
        [ -n "$nombre" ] && titulo=$nombre
        [ "$nombre" = "V@xor Tracker beta 0.76w" ] && break 2
    done
    sleep 0.1
done
[ "$titulo" = "V@xor Tracker beta 0.76w" ] || falla "the window's title is '$titulo'"

# Lets a few frames pass, then grabs the window.
captura() {
    sleep 0.5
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

captura "$trabajo/uno.png"
comprueba_frame "$trabajo/uno.png"

# Presses and releases with a pause between, as a hand does.
pulsa() {  # x y
    xdotool mousemove "$1" "$2" mousedown 1
    sleep 0.15
    xdotool mouseup 1
    sleep 0.2
}
# The number of colours in a rectangle of a screenshot.
colores() {  # picture WxH+X+Y
    convert "$1" -crop "$2" +repage -format '%k' info:
}

# The 4-channel module from the disk page: "Disc op" in the right-hand menu, then its row under
# the two folder rows ("..", "Skins"). The pattern view then shows it with the cursor on row 0:
# screen rows 13 to 26 hold pattern rows 0 to 13.
pulsa 470 114
pulsa 300 44
sleep 1
captura "$trabajo/patron.png"
kill -0 "$pidt" 2>/dev/null || falla "the program ended loading a module"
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
# the program.
xdotool key --delay 30 a s d Return space Up Down F1 minus BackSpace
xdotool mousemove 400 300 click 1
xdotool mousemove 10 10 click 3
xdotool mousemove 700 500 mousedown 1 mousemove 710 510 mouseup 1
captura "$trabajo/dos.png"
kill -0 "$pidt" 2>/dev/null || falla "the program ended after keys and clicks"
comprueba_frame "$trabajo/dos.png"

# Escape opens the exit question; the program keeps running. Escape again closes it, 'n'
# answers "no": neither leaves.
xdotool key Escape
sleep 0.5
kill -0 "$pidt" 2>/dev/null || falla "the program ended on the first Escape"
xdotool key Escape
sleep 0.3
kill -0 "$pidt" 2>/dev/null || falla "the program ended when Escape closed the question"
xdotool key Escape
sleep 0.3
xdotool key n
sleep 0.5
kill -0 "$pidt" 2>/dev/null || falla "the program ended on 'n'"
captura "$trabajo/dos.png"
comprueba_frame "$trabajo/dos.png"

# Asked again and answered 'y': the closing wipe slides the loading picture over the screen, the
# program waits a moment on it, shuts down in order and ends 0. The screenshot is taken while
# it waits, so it must differ from the running frame.
xdotool key Escape
sleep 0.3
xdotool key y
sleep 1.3
import -window root "png:$trabajo/tres.png" 2>/dev/null || falla "screenshot failed"
kill -0 "$pidt" 2>/dev/null || falla "the program ended before its closing wipe and pause"
comprueba_pantalla "$trabajo/tres.png"
distintos=$(compare -metric AE "$trabajo/dos.png" "$trabajo/tres.png" null: 2>&1 | cut -d' ' -f1)
awk -v d="$distintos" 'BEGIN { exit !(d > 1000) }' || falla "the closing wipe did not change the screen ($distintos pixels)"
for _ in $(seq 150); do kill -0 "$pidt" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pidt" 2>/dev/null; then falla "the program did not end after 'y'"; fi
wait "$pidt"
codigo=$?
pidt=""
[ "$codigo" -eq 0 ] || falla "exit code $codigo"
grep -q "V@xor Tracker beta 0.76w" "$trabajo/salida.txt" || falla "no start-up notice"
echo "PASS"
