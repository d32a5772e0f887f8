#!/bin/bash
# The Windows tracker under wine with plug-in libraries, driven through X like a user would: each
# visual effect library picked on the disk page shows on the visual page (vis_example's silent
# trace, vis_fire's colours, vis_beams moving while a song plays), a stand-in game library loads
# on the game page, reads the keys held and is reset by the page's button, and a test plug-in's
# editor window opens, is idled and closes on Escape and on its own close request without ending
# the program.
#   tracker_e2e_librerias.sh TRACKER_EXE RUN_DIR TEST_PLUGINS_DIR
# TEST_PLUGINS_DIR holds the stand-ins (juegoprueba.dll, vstprueba.dll) and the visual
# effects where RUN_DIR's Plugins folder has none.
set -u
source "$(dirname "$0")/tracker_e2e_lib.sh"
exe=$1
rundir=$2
prueba=$3

vx_e2e_prepara "$exe" "$rundir" 800x600
vx_e2e_cfg MODE 4
# Only the libraries this test picks, so their rows on the disk page are known: folders first,
# then the files in name order.
plugins=$VX_E2E_INICIO/Plugins
[ -d "$plugins" ] || vx_e2e_falla "no Plugins folder beside $exe"
for f in "$plugins"/*; do
    case "$(basename "$f")" in
        vis_beams.dll | vis_example.dll | vis_fire.dll) ;;
        *) rm -rf "$f" ;;
    esac
done
# The visual effects come from the test tree where the folder beside the program lacks them.
for lib in vis_beams vis_example vis_fire juegoprueba vstprueba; do
    [ -f "$plugins/$lib.dll" ] && continue
    cp "$prueba/$lib.dll" "$plugins/" || vx_e2e_falla "no $lib.dll in $prueba"
done
# The disk page opens the Plugins folder in the effect, visual and game modes. Its rows: "..",
# then the files in name order.
plugins_win="Z:$(echo "$plugins" | tr / '\\')"
for clave in DIRECTORY_FX DIRECTORY_VISUAL DIRECTORY_GAME; do vx_e2e_cfg "$clave" "$plugins_win"; done
fila_juego=1 fila_beams=2 fila_example=3 fila_fire=4 fila_vst=5

# The stand-in libraries write what they are asked to this file (a Windows path to it).
eventos=$VX_E2E_DIR/eventos.txt
eventos_win="Z:$(echo "$eventos" | tr / '\\')"
# The test plug-in shows an editor.
vx_e2e_arranca VX_PRUEBA_EVENTOS="$eventos_win" VX_PRUEBA_VST_FLAGS=1
vx_e2e_espera_ventana
vx_e2e_espera_frame "$VX_E2E_DIR/uno.png"

foto() { vx_e2e_captura "$VX_E2E_DIR/$1.png"; }
vivo() { kill -0 "$VX_E2E_PID" 2>/dev/null || vx_e2e_falla "the program ended $*"; }
# A rectangle of a screenshot on its own.
recorta() { convert "$VX_E2E_DIR/$1.png" -crop "$2" +repage "$VX_E2E_DIR/$3.png"; }
colores() { convert "$VX_E2E_DIR/$1.png" -crop "$2" +repage -format '%k' info:; }

# The disk page ("Disc op" in the right-hand menu) in one of its modes (the column of small
# buttons at its left).
abre_disco() {  # mode
    vx_e2e_pulsa 470 114
    sleep 0.5
    vx_e2e_pulsa 9 $((21 + 18 * $1 + 5))
    sleep 0.5
}
# A file's row; loading it leaves the disk page. A press that the program took for the start of
# a drag is pressed again.
fila() {  # row
    vx_e2e_captura "$VX_E2E_DIR/antes.png"
    for _ in 1 2 3; do
        vx_e2e_pulsa 300 $((7 + 14 * $1 + 7))
        sleep 1
        vx_e2e_captura "$VX_E2E_DIR/despues.png"
        local n
        # The pattern below may scroll; only the upper layout counts.
        n=$(vx_e2e_diferencias "$VX_E2E_DIR/antes.png" "$VX_E2E_DIR/despues.png" 800x355+0+245)
        [ "${n%.*}" -gt 5000 ] && return 0
    done
    VX_E2E_CONSERVA=1
    vx_e2e_falla "row $1 of the disk page loaded nothing ($VX_E2E_DIR)"
}
visual=320x240+14+4
juego=506x242+203+2

# ---- Visual effect libraries -----------------------------------------------------------------
abre_disco 5
foto plugins
fila "$fila_example"
sleep 1
foto example
vivo "loading vis_example"
# Silence: vis_example's white trace on row 118 of its picture, the rows under it black.
n=$(convert "$VX_E2E_DIR/example.png" -crop 318x1+15+122 +repage -fill black +opaque white -format '%[fx:mean*w*h]' info:)
[ "${n%.*}" -ge 300 ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "vis_example's trace is not on the visual page ($n white pixels; $VX_E2E_DIR)"; }

abre_disco 5
fila "$fila_fire"
sleep 1
foto fire
vivo "loading vis_fire"
# Fire: glowing reds over black where the silent signal lies, nothing of vis_example's white.
n=$(colores fire "$visual")
[ "$n" -ge 8 ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "vis_fire shows $n colours ($VX_E2E_DIR)"; }
calidos=$(convert "$VX_E2E_DIR/fire.png" -crop "$visual" +repage -fx 'r>0.15 && r>g && b<0.02 ? 1 : 0' -format '%[fx:mean*w*h]' info:)
[ "${calidos%.*}" -ge 300 ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "vis_fire shows $calidos fire pixels ($VX_E2E_DIR)"; }
n=$(convert "$VX_E2E_DIR/fire.png" -crop "$visual" +repage -fill black +opaque white -format '%[fx:mean*w*h]' info:)
[ "${n%.*}" = 0 ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "vis_example's trace is still on the visual page ($VX_E2E_DIR)"; }

abre_disco 5
fila "$fila_beams"
sleep 1
vivo "loading vis_beams"
# A song playing ("Play song" in the right-hand menu): the picture moves from frame to frame.
vx_e2e_pulsa 470 29
sleep 1
foto beams1
sleep 0.5
foto beams2
n=$(colores beams1 "$visual")
[ "$n" -ge 16 ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "vis_beams shows $n colours ($VX_E2E_DIR)"; }
recorta beams1 "$visual" b1
recorta beams2 "$visual" b2
n=$(vx_e2e_diferencias "$VX_E2E_DIR/b1.png" "$VX_E2E_DIR/b2.png")
[ "$n" -gt 500 ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "vis_beams did not move ($n pixels changed; $VX_E2E_DIR)"; }
# "Stop".
vx_e2e_pulsa 470 63
sleep 0.5
vivo "playing with vis_beams"

echo "visual libraries: PASS"

# ---- The stand-in game -----------------------------------------------------------------------
# Its picture is one colour, 0xABCDEF (near enough: a 16-bit screen widened to 24 bits); it notes the game keys it
# reads through the host and each reset in the events file.
: >"$eventos"
abre_disco 6
fila "$fila_juego"
sleep 1
vivo "loading the game"
foto juego
n=$(convert "$VX_E2E_DIR/juego.png" -crop "$juego" +repage -fuzz 2% -fill black +opaque '#ABCDEF' -fill white \
    -opaque '#ABCDEF' -format '%[fx:mean*w*h]' info:)
[ "${n%.*}" -ge $((506 * 242 * 9 / 10)) ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "the game's picture is not on the game page ($n pixels; $VX_E2E_DIR)"; }
grep -q '^GI' "$eventos" || vx_e2e_falla "the game was not made and started: $(cat "$eventos")"
# Up (game key 1), S (16) and 4 (20) held together, then let go.
xdotool keydown Up keydown s keydown 4
sleep 1
xdotool keyup 4 keyup s keyup Up
sleep 1
grep -q 'K110002\.' "$eventos" || vx_e2e_falla "the game did not read Up, S and 4 together: $(cat "$eventos")"
[ "$(grep -o 'K[0-9A-F]*\.' "$eventos" | tail -n1)" = K0. ] || vx_e2e_falla "the keys let go still read as held: $(cat "$eventos")"
# The page's "Reset" button.
antes=$(grep -o R "$eventos" | wc -l)
vx_e2e_pulsa 40 230
sleep 0.5
despues=$(grep -o R "$eventos" | wc -l)
[ "$despues" -gt "$antes" ] || vx_e2e_falla "the Reset button did not reach the game: $(cat "$eventos")"
vivo "with the game"
# The game page covers the menus: its " Exit " button brings them back.
vx_e2e_pulsa 750 230
echo "game: PASS"

# ---- The plug-in editor window ---------------------------------------------------------------
# The test plug-in loaded into the current effect slot from the disk page, then " Edit " on the
# Multi FX page ("Multi FX" in the left-hand menu; the button lies at 444, 252 on the screen).
ventana_edit() { xdotool search --name '^Edit VST$' 2>/dev/null | head -n1; }
idles() { grep -o i "$eventos" | wc -l; }
abre_editor() {
    vx_e2e_pulsa 480 260
    # Wine names the X window a moment after the editor opens, later on a busy machine.
    for _ in $(seq 200); do
        [ -n "$(ventana_edit)" ] && break
        sleep 0.1
    done
    [ -n "$(ventana_edit)" ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "no \"Edit VST\" window: $(cat "$eventos")"; }
    sleep 1
    local a b
    a=$(idles)
    sleep 1
    b=$(idles)
    # About one idle a frame.
    [ $((b - a)) -ge 10 ] || vx_e2e_falla "the editor was idled $((b - a)) times in a second"
}
cerrado() {  # how
    for _ in $(seq 50); do
        [ -z "$(ventana_edit)" ] && break
        sleep 0.1
    done
    [ -z "$(ventana_edit)" ] || vx_e2e_falla "$1 did not close the editor window"
    sleep 0.5
    vivo "when $1 closed the editor"
    [ "$(tail -c1 "$eventos")" = C ] || vx_e2e_falla "$1: the plug-in's editor was not closed last: $(tail -c 40 "$eventos")"
    local a
    a=$(idles)
    sleep 0.5
    [ "$(idles)" = "$a" ] || vx_e2e_falla "the editor was idled after $1 closed it"
}
: >"$eventos"
abre_disco 4
# An effect loads where the disk page stays.
vx_e2e_pulsa 300 $((7 + 14 * fila_vst + 7))
sleep 1
vivo "loading the test plug-in"
# The disk page's " Exit ", then the menu's "Multi FX".
vx_e2e_pulsa 110 103
sleep 0.5
vx_e2e_pulsa 380 114
sleep 0.5
foto multifx
abre_editor
grep -q '^Oi' "$eventos" || vx_e2e_falla "the editor was not opened before its idles: $(head -c 40 "$eventos")"
# A click into the editor first: wine on an X server without a window manager hands the keys to
# the pop-up only once it was clicked.
vx_e2e_pulsa 400 300
xdotool key Escape
cerrado Escape
foto tras_escape
# The close request of the window itself (its system menu's close, as Alt+F4 asks).
abre_editor
xdotool key --window "$(ventana_edit)" alt+F4
cerrado "the window's close"
foto tras_cierre
# Back in the tracker: the frame runs again.
n=$(vx_e2e_diferencias "$VX_E2E_DIR/multifx.png" "$VX_E2E_DIR/tras_cierre.png" 170x20+0+106)
[ "$n" -lt 20000 ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "after the editor the tracker's frame differs in $n pixels ($VX_E2E_DIR)"; }
echo "editor window: PASS"

# Escape and 'y' still end the program with 0.
xdotool key Escape
sleep 1
xdotool key y
vx_e2e_espera_fin 30
[ "$VX_E2E_CODIGO" = 0 ] || vx_e2e_falla "exit code $VX_E2E_CODIGO after 'y'"
echo PASS
