#!/bin/bash
# The real tracker under a virtual X server, driven through X like a user would: it must open
# its 800 x 600 window, show its frame, take keys and mouse clicks without falling over, and end
# cleanly when asked to.
#   xvfb_e2e.sh TRACKER RUN_DIR
set -u
tracker=$1
rundir=$2

for herramienta in Xvfb xdotool import convert identify; do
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

# Lets a few frames pass, then grabs the window.
captura() {
    sleep 0.5
    import -window root "png:$1" 2>/dev/null || falla "screenshot failed"
}
# The fraction of pixels of one exact colour inside a rectangle of a screenshot.
fraccion() {  # picture WxH+X+Y colour
    convert "$1" -crop "$2" +repage -fill black +opaque "$3" -fill white -opaque "$3" \
        -colorspace Gray -format '%[fx:mean]' info:
}
# The frame: 800 x 600, the program's name in the skin's text colour at the top, dark below.
comprueba_frame() {
    local foto=$1
    [ "$(identify -format '%w %h' "$foto")" = "800 600" ] || falla "screen is $(identify -format '%w x %h' "$foto")"
    local texto
    texto=$(fraccion "$foto" 800x60+0+0 '#9CC8F0')
    awk -v f="$texto" 'BEGIN { exit !(f > 0.005) }' || falla "no text at the top of the frame (fraction $texto)"
    local fondo
    fondo=$(fraccion "$foto" 800x500+0+100 '#000000')
    awk -v f="$fondo" 'BEGIN { exit !(f > 0.99) }' || falla "the lower screen is not clear (black fraction $fondo)"
}

captura "$trabajo/uno.png"
comprueba_frame "$trabajo/uno.png"

# Keys and clicks through X (the full-screen program holds the keyboard). None of them may stop
# the program.
xdotool key --delay 30 a s d Return space Up Down F1 minus BackSpace
xdotool mousemove 400 300 click 1
xdotool mousemove 10 10 click 3
xdotool mousemove 700 500 mousedown 1 mousemove 710 510 mouseup 1
captura "$trabajo/dos.png"
kill -0 "$pidt" 2>/dev/null || falla "the program ended after keys and clicks"
comprueba_frame "$trabajo/dos.png"

# Escape asks the program to leave; it shuts down in order and ends 0.
xdotool key Escape
for _ in $(seq 150); do kill -0 "$pidt" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pidt" 2>/dev/null; then falla "the program did not end after Escape"; fi
wait "$pidt"
codigo=$?
pidt=""
[ "$codigo" -eq 0 ] || falla "exit code $codigo"
grep -q "V@xor Tracker beta 0.76w" "$trabajo/salida.txt" || falla "no start-up notice"
echo "PASS"
