#!/bin/bash
# The Windows tracker under wine, driven through X like a user would: it shows its start-up
# notice and then the same first frame as the Linux tracker (only the clock and the CPU meter may
# differ), plays into the disk writer's file, takes keys and mouse clicks (quick ones too: a press
# and its release between two frames, double and triple clicks, a click and a right press
# elsewhere), sees a release made outside its window, switches between full screen and a window
# at run time, asks before leaving on Escape and ends with 0 after 'y'.
#   tracker_e2e.sh pantalla|ventana TRACKER_EXE RUN_DIR [TRACKER_SDL SDL_RUN_DIR]
# "pantalla" runs full screen on an 800 x 600 X screen (the only size wine sets), "ventana" in a
# window on a larger one. Without a Linux tracker the frame is checked on its own.
set -u
modo=$1
source "$(dirname "$0")/tracker_e2e_lib.sh"
exe=$2
rundir=$3
sdl=${4:-}
sdlrun=${5:-}
[ -n "$sdl" ] && [ ! -x "$sdl" ] && sdl=""

# What both builds may show differently: the clock (the time of day) and the CPU meter beside it.
reloj=170x20+0+106

case "$modo" in
    pantalla) vx_e2e_prepara "$exe" "$rundir" 800x600 ;;
    ventana) vx_e2e_prepara "$exe" "$rundir" 1024x768 ;;
    *) echo "usage: $0 pantalla|ventana TRACKER_EXE RUN_DIR [TRACKER_SDL SDL_RUN_DIR]"; exit 2 ;;
esac
vx_e2e_cfg MODE 4
[ "$modo" = ventana ] && vx_e2e_sin_cfg FULLSCREEN

# The position of the client area on the X screen (a window has a caption and a border).
origen() {
    local g
    g=$(xdotool getwindowgeometry "$1" 2>/dev/null | sed -n 's/ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p')
    echo "${g:-0 0}"
}

# The Linux tracker's frame, on the same X screen, in the same mode.
if [ -n "$sdl" ]; then
    mkdir -p "$VX_E2E_DIR/sdl"
    cp -r "$sdlrun"/. "$VX_E2E_DIR/sdl/"
    cfgsdl=$VX_E2E_DIR/sdl/V@xorLinux.cfg
    [ "$modo" = ventana ] && sed -i '/^#FULLSCREEN[ \t]/d; /^#FULLSCREEN$/d' "$cfgsdl"
    (cd "$VX_E2E_DIR/sdl" && exec env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "$sdl") >"$VX_E2E_DIR/sdl.txt" 2>&1 &
    VX_E2E_PID=$!
    ventana_sdl() {
        ventana=$(xdotool search --classname 'tracker-sdl' 2>/dev/null | head -n1)
        [ -n "$ventana" ]
    }
    vx_hasta "$VX_E2E_LIMITE" ventana_sdl || {
        kill -0 "$VX_E2E_PID" 2>/dev/null && vivo_sdl="still running" || vivo_sdl="ended"
        vx_e2e_falla "the Linux tracker showed no window ($vivo_sdl): $(tail -n 20 "$VX_E2E_DIR/sdl.txt")"
    }
    vx_e2e_espera_frame "$VX_E2E_DIR/sdl.png"
    read -r sx sy < <(origen "$ventana")
    convert "$VX_E2E_DIR/sdl.png" -crop "800x600+$sx+$sy" +repage "$VX_E2E_DIR/sdl.png"
    vx_e2e_sale "the Linux tracker" "$sx" "$sy"
fi

vx_e2e_arranca
vx_e2e_espera_ventana
vx_e2e_espera_frame "$VX_E2E_DIR/uno.png"
read -r wx wy < <(origen "$VX_E2E_VENTANA")
convert "$VX_E2E_DIR/uno.png" -crop "800x600+$wx+$wy" +repage "$VX_E2E_DIR/uno.png"
vx_e2e_dialogos | grep -q "^\[V@xor Tracker beta 0.76w\] V@xor Tracker beta 0.76w" || vx_e2e_falla "no start-up notice"
if [ "$modo" = ventana ]; then
    [ "$wx $wy" != "0 0" ] || vx_e2e_falla "the window has no caption"
else
    [ "$wx $wy" = "0 0" ] || vx_e2e_falla "full screen, the frame starts at $wx,$wy"
fi

if [ -n "$sdl" ]; then
    # Full screen runs at 16 bits, which each build widens to the X screen's 24 bits its own way.
    vx_e2e_a565 "$VX_E2E_DIR/sdl.png" "$VX_E2E_DIR/sdl5.png"
    vx_e2e_a565 "$VX_E2E_DIR/uno.png" "$VX_E2E_DIR/uno5.png"
    n=$(vx_e2e_diferencias "$VX_E2E_DIR/sdl5.png" "$VX_E2E_DIR/uno5.png" "$reloj")
    [ "$n" = 0 ] || {
        VX_E2E_CONSERVA=1
        vx_e2e_falla "the first frame differs from the Linux tracker's in $n pixels (kept in $VX_E2E_DIR)"
    }
fi

# Quick clicks, each press sent with its release: "Instr. Ed" in the menu opens the instrument
# editor over the pattern, and closes it again. Every one must reach the program, also when the
# press and release come between two of its frames.
patron="800x352+$wx+$((wy + 248))"
vx_e2e_clics_rapidos $((wx + 474)) $((wy + 131)) "$patron" 20
# Clicks in quick succession, each counted once whatever the frames: a release and a new press
# together, a double and a triple click, a click and a right press elsewhere (in the empty
# pattern area). "Instr. Ed" shows a pressed look while held.
vx_clics_seguidos $((wx + 474)) $((wy + 131)) "88x16+$((wx + 431))+$((wy + 124))" "$patron" $((wx + 400)) \
    $((wy + 300)) "$VX_E2E_DIR" "$VX_E2E_LIMITE" "$VX_E2E_PID" ||
    vx_e2e_falla "clicks in quick succession: $VX_CLICS_FALLO"
kill -0 "$VX_E2E_PID" 2>/dev/null || vx_e2e_falla "the program ended during the clicks in quick succession"

# Keys and clicks through X (none that starts playing: the scrolling pattern would keep the
# screen from settling). None of them may stop the program. Out of edit mode none of them shows;
# a last Down moves the cursor a row, so once the pattern moves the program has taken them all.
vx_e2e_zona "$patron" "$VX_E2E_DIR/sin_teclas.ppm"
xdotool key --delay 40 a s d Up Down minus BackSpace
vx_e2e_pulsa $((wx + 400)) $((wy + 300))
vx_e2e_pulsa $((wx + 10)) $((wy + 10)) 3
xdotool key Down
vx_e2e_espera_cambio "$patron" "$VX_E2E_DIR/sin_teclas.ppm" "the keys and clicks"
vx_e2e_espera_frame "$VX_E2E_DIR/teclas.png"
convert "$VX_E2E_DIR/teclas.png" -crop "800x600+$wx+$wy" +repage "$VX_E2E_DIR/teclas.png"
kill -0 "$VX_E2E_PID" 2>/dev/null || vx_e2e_falla "the program ended after keys and clicks"

# The mode switch (the "Window" button of the right-hand menu) and back. The program sets its
# screen up again and opens it with its wipe: the frame changes whole for a moment at least.
cambia_modo() {  # X Y: the frame's place
    local marco="800x600+$1+$2"
    vx_e2e_zona "$marco" "$VX_E2E_DIR/sin_cambio.ppm"
    vx_e2e_pulsa $(($1 + 775)) $(($2 + 97))
    vx_e2e_espera_cambio "$marco" "$VX_E2E_DIR/sin_cambio.ppm" "the mode switch" 100000
}
cambia_modo "$wx" "$wy"
vx_e2e_espera_frame "$VX_E2E_DIR/cambiado.png"
read -r cx cy < <(origen "$VX_E2E_VENTANA")
if [ "$modo" = pantalla ]; then
    [ "$cx $cy" != "0 0" ] || vx_e2e_falla "the switch did not leave full screen"
else
    # Wine sets no 800 x 600 mode on this larger screen: the program falls back to a window and
    # goes on (the switch into full screen is the second half of the full-screen run).
    [ "$cx $cy" = "$wx $wy" ] || vx_e2e_falla "the fallback window's client is at $cx,$cy, not $wx,$wy"
fi
# The same frame in the other mode, as far as it is on the screen.
vx_e2e_a565 "$VX_E2E_DIR/teclas.png" "$VX_E2E_DIR/teclas5.png"
convert "$VX_E2E_DIR/cambiado.png" -crop "800x600+$cx+$cy" +repage "$VX_E2E_DIR/c.png"
vx_e2e_a565 "$VX_E2E_DIR/c.png" "$VX_E2E_DIR/c5.png"
ancho=$(identify -format '%w' "$VX_E2E_DIR/c5.png")
alto=$(identify -format '%h' "$VX_E2E_DIR/c5.png")
convert "$VX_E2E_DIR/teclas5.png" -crop "${ancho}x${alto}+0+0" +repage "$VX_E2E_DIR/t5.png"
n=$(vx_e2e_diferencias "$VX_E2E_DIR/t5.png" "$VX_E2E_DIR/c5.png" "$reloj" 800x20+0+0)
# Apart from the clock and the caption, a few pixels may differ: allow that much.
[ "$n" -lt 20000 ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "after the switch the frame differs in $n pixels ($VX_E2E_DIR)"; }
cambia_modo "$cx" "$cy"
vx_e2e_espera_frame "$VX_E2E_DIR/vuelta.png"
read -r vx vy < <(origen "$VX_E2E_VENTANA")
[ "$vx $vy" = "$wx $wy" ] || vx_e2e_falla "switching back put the frame at $vx,$vy instead of $wx,$wy"
kill -0 "$VX_E2E_PID" 2>/dev/null || vx_e2e_falla "the program ended switching modes"

# In a window, a button held down and released outside the window: BPM's "+" (it goes on raising
# the tempo while held) is pressed until it shows its pressed look and the tempo rises, the pointer
# leaves the window and the button is let go out there. The program must see the release at once:
# the button shows its plain look again and the tempo stands still.
if [ "$modo" = ventana ]; then
    mas="17x17+$((vx + 194))+$((vy + 49))"
    tempo="30x12+$((vx + 156))+$((vy + 52))"
    vx_e2e_zona "$mas" "$VX_E2E_DIR/mas_suelto.ppm"
    vx_e2e_zona "$tempo" "$VX_E2E_DIR/tempo_antes.ppm"
    xdotool mousemove $((vx + 200)) $((vy + 55)) mousedown 1
    vx_e2e_espera_cambio "$mas" "$VX_E2E_DIR/mas_suelto.ppm" "BPM's \"+\" held: no pressed look"
    vx_e2e_espera_cambio "$tempo" "$VX_E2E_DIR/tempo_antes.ppm" "BPM's \"+\" held: the tempo did not rise"
    xdotool mousemove 1000 740 sleep 0.1 mouseup 1
    vx_e2e_espera_igual "$mas" "$VX_E2E_DIR/mas_suelto.ppm" "BPM's \"+\" released outside the window: it stays pressed"
    vx_e2e_zona "$tempo" "$VX_E2E_DIR/tempo_suelto.ppm"
    sleep 1
    vx_e2e_igual "$tempo" "$VX_E2E_DIR/tempo_suelto.ppm" ||
        vx_e2e_falla "BPM's \"+\" released outside the window: the tempo still rises"
    kill -0 "$VX_E2E_PID" 2>/dev/null || vx_e2e_falla "the program ended after the release outside its window"
    # Without a window manager the keys go to the window under the pointer.
    xdotool mousemove $((vx + 400)) $((vy + 300))
fi

# Escape opens the exit question, 'n' closes it; Escape and 'y' end the program with 0.
vx_e2e_pregunta_salida "$vx" "$vy"
vx_e2e_captura "$VX_E2E_DIR/pregunta.png"
n=$(vx_e2e_diferencias "$VX_E2E_DIR/vuelta.png" "$VX_E2E_DIR/pregunta.png" "$reloj")
[ "$n" -gt 1000 ] || vx_e2e_falla "Escape showed no question ($n pixels changed)"
xdotool key n
vx_e2e_espera_sin_pregunta "'n'" "$vx" "$vy"
kill -0 "$VX_E2E_PID" 2>/dev/null || vx_e2e_falla "the program ended on 'n'"
vx_e2e_sale "the end" "$vx" "$vy"

raw=$VX_E2E_INICIO/diskwritter.raw
[ -s "$raw" ] || vx_e2e_falla "the disk writer wrote nothing"
echo "PASS ($(stat -c %s "$raw") bytes in diskwritter.raw)"
