#!/bin/bash
# The Windows tracker under wine with plug-in libraries, driven through X like a user would: each
# visual effect library picked on the disk page shows on the visual page (vis_example's silent
# trace, vis_fire's colours, vis_beams moving while a song plays), a stand-in game library loads
# on the game page, reads the keys held and is reset by the page's button, and a test plug-in's
# editor window opens, is idled and closes on Escape and on its own close request without ending
# the program.
#   tracker_e2e_librerias.sh TRACKER_EXE RUN_DIR TEST_PLUGINS_DIR PIDECIERRE_EXE
# TEST_PLUGINS_DIR holds the stand-ins (juegoprueba.dll, vstprueba.dll) and the visual
# effects where RUN_DIR's Plugins folder has none; PIDECIERRE_EXE asks a window to close.
set -u
source "$(dirname "$0")/tracker_e2e_lib.sh"
exe=$1
rundir=$2
prueba=$3
pidecierre=$4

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
# buttons at its left). Each step waits for the page to show it: the page's "Load" and "Exit"
# buttons, the mode's box lit, and the list of the Plugins folder, which the effect, visual and
# game modes all show. The page first opens in module mode: then the boxes of the others are
# seen unlit, and the Plugins folder's list is kept from the first switch to one of them.
botones_disco=75x45+85+73
lista=290x240+206+2
caja() { echo "16x16+4+$((21 + 18 * $1))"; }
abre_disco() {  # mode
    if [ ! -f "$VX_E2E_DIR/disco.ppm" ]; then
        vx_e2e_pulsa_cambia 470 114 $botones_disco "Disc op"
        vx_e2e_espera_quieta $botones_disco "$VX_E2E_DIR/disco.ppm" "Disc op"
        vx_e2e_zona $lista "$VX_E2E_DIR/lista_inicio.ppm"
        local m
        for m in 4 5 6; do vx_e2e_zona "$(caja $m)" "$VX_E2E_DIR/caja$m.ppm"; done
    else
        vx_e2e_pulsa 470 114
        vx_e2e_espera_igual $botones_disco "$VX_E2E_DIR/disco.ppm" "Disc op"
    fi
    vx_e2e_pulsa 9 $((21 + 18 * $1 + 5))
    vx_e2e_espera_cambio "$(caja "$1")" "$VX_E2E_DIR/caja$1.ppm" "mode $1 of the disk page"
    if [ ! -f "$VX_E2E_DIR/lista_plugins.ppm" ]; then
        vx_e2e_espera_cambio $lista "$VX_E2E_DIR/lista_inicio.ppm" "the Plugins folder's list"
        vx_e2e_espera_quieta $lista "$VX_E2E_DIR/lista_plugins.ppm" "the Plugins folder's list"
    else
        vx_e2e_espera_igual $lista "$VX_E2E_DIR/lista_plugins.ppm" "the Plugins folder's list"
    fi
}
# A file's row; loading it leaves the disk page for the library's page, which changes the upper
# layout (the pattern below may scroll; it does not count).
fila() {  # row
    local n
    vx_e2e_zona 800x245+0+0 "$VX_E2E_DIR/antes_fila.ppm"
    vx_e2e_pulsa 300 $((7 + 14 * $1 + 7))
    vx_e2e_espera_cambio 800x245+0+0 "$VX_E2E_DIR/antes_fila.ppm" "row $1 of the disk page loaded nothing" 5000
}
visual=320x240+14+4
juego=506x242+203+2

# ---- Visual effect libraries -----------------------------------------------------------------
# Each check below is first waited for, as the library draws its picture over a few frames; a
# check that never holds fails with what it saw last.
traza() {  # vis_example's white trace on row 118 of its picture
    foto example
    n=$(convert "$VX_E2E_DIR/example.png" -crop 318x1+15+122 +repage -fill black +opaque white -format '%[fx:mean*w*h]' info:)
    [ "${n%.*}" -ge 300 ]
}
abre_disco 5
foto plugins
fila "$fila_example"
vx_hasta "$VX_E2E_LIMITE" traza || true
vivo "loading vis_example"
# Silence: vis_example's white trace on row 118 of its picture, the rows under it black.
[ "${n%.*}" -ge 300 ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "vis_example's trace is not on the visual page ($n white pixels; $VX_E2E_DIR)"; }

fuego() {  # vis_fire's colours, its warm pixels, no white
    foto fire
    colores_fuego=$(colores fire "$visual")
    calidos=$(convert "$VX_E2E_DIR/fire.png" -crop "$visual" +repage -fx 'r>0.15 && r>g && b<0.02 ? 1 : 0' -format '%[fx:mean*w*h]' info:)
    blancos=$(convert "$VX_E2E_DIR/fire.png" -crop "$visual" +repage -fill black +opaque white -format '%[fx:mean*w*h]' info:)
    [ "$colores_fuego" -ge 8 ] && [ "${calidos%.*}" -ge 300 ] && [ "${blancos%.*}" = 0 ]
}
abre_disco 5
fila "$fila_fire"
vx_hasta "$VX_E2E_LIMITE" fuego || true
vivo "loading vis_fire"
# Fire: glowing reds over black where the silent signal lies, nothing of vis_example's white.
[ "$colores_fuego" -ge 8 ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "vis_fire shows $colores_fuego colours ($VX_E2E_DIR)"; }
[ "${calidos%.*}" -ge 300 ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "vis_fire shows $calidos fire pixels ($VX_E2E_DIR)"; }
[ "${blancos%.*}" = 0 ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "vis_example's trace is still on the visual page ($VX_E2E_DIR)"; }

abre_disco 5
fila "$fila_beams"
vivo "loading vis_beams"
# A song playing ("Play song" in the right-hand menu): the picture moves from frame to frame.
haz() {  # vis_beams' colours
    foto beams1
    n=$(colores beams1 "$visual")
    [ "$n" -ge 16 ]
}
se_mueve() {  # a picture of vis_beams unlike the first
    foto beams2
    recorta beams2 "$visual" b2
    movidos=$(vx_e2e_diferencias "$VX_E2E_DIR/b1.png" "$VX_E2E_DIR/b2.png")
    [ "$movidos" -gt 500 ]
}
vx_e2e_pulsa 470 29
vx_hasta "$VX_E2E_LIMITE" haz || true
[ "$n" -ge 16 ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "vis_beams shows $n colours ($VX_E2E_DIR)"; }
recorta beams1 "$visual" b1
vx_hasta "$VX_E2E_LIMITE" se_mueve || true
[ "$movidos" -gt 500 ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "vis_beams did not move ($movidos pixels changed; $VX_E2E_DIR)"; }
# "Stop": the pattern, which scrolls while the song plays, holds still.
vx_e2e_pulsa 470 63
vx_e2e_espera_quieta 800x352+0+248 "$VX_E2E_DIR/parado.ppm" "Stop"
vivo "playing with vis_beams"

echo "visual libraries: PASS"

# ---- The stand-in game -----------------------------------------------------------------------
# Its picture is one colour, 0xABCDEF (near enough: a 16-bit screen widened to 24 bits); it notes the game keys it
# reads through the host and each reset in the events file.
pintado() {  # the game's colour over nine tenths of its page
    foto juego
    n=$(convert "$VX_E2E_DIR/juego.png" -crop "$juego" +repage -fuzz 2% -fill black +opaque '#ABCDEF' -fill white \
        -opaque '#ABCDEF' -format '%[fx:mean*w*h]' info:)
    [ "${n%.*}" -ge $((506 * 242 * 9 / 10)) ]
}
: >"$eventos"
abre_disco 6
fila "$fila_juego"
vx_hasta "$VX_E2E_LIMITE" pintado || true
vivo "loading the game"
[ "${n%.*}" -ge $((506 * 242 * 9 / 10)) ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "the game's picture is not on the game page ($n pixels; $VX_E2E_DIR)"; }
grep -q '^GI' "$eventos" || vx_e2e_falla "the game was not made and started: $(cat "$eventos")"
# Up (game key 1), S (16) and 4 (20) held together, then let go.
xdotool keydown Up keydown s keydown 4
vx_hasta "$VX_E2E_LIMITE" grep -q 'K110002\.' "$eventos" ||
    vx_e2e_falla "the game did not read Up, S and 4 together: $(cat "$eventos")"
xdotool keyup 4 keyup s keyup Up
soltadas() { [ "$(grep -o 'K[0-9A-F]*\.' "$eventos" | tail -n1)" = K0. ]; }
vx_hasta "$VX_E2E_LIMITE" soltadas || vx_e2e_falla "the keys let go still read as held: $(cat "$eventos")"
# The page's "Reset" button.
antes=$(grep -o R "$eventos" | wc -l)
reiniciado() { [ "$(grep -o R "$eventos" | wc -l)" -gt "$antes" ]; }
vx_e2e_pulsa 40 230
vx_hasta "$VX_E2E_LIMITE" reiniciado || vx_e2e_falla "the Reset button did not reach the game: $(cat "$eventos")"
vivo "with the game"
# The game page covers the menus: its " Exit " button brings them back.
vx_e2e_pulsa_cambia 750 230 "$juego" "the game page's Exit"
echo "game: PASS"

# ---- The plug-in editor window ---------------------------------------------------------------
# The test plug-in loaded into the current effect slot from the disk page, then " Edit " on the
# Multi FX page ("Multi FX" in the left-hand menu; the button lies at 444, 252 on the screen).
ventana_edit() { xdotool search --name '^Edit VST$' 2>/dev/null | head -n1; }
idles() { grep -o i "$eventos" | wc -l; }
hay_ventana() { [ -n "$(ventana_edit)" ]; }
sin_ventana() { [ -z "$(ventana_edit)" ]; }
idle_tras() { [ "$(idles)" -gt "$1" ]; }
abre_editor() {
    local a b
    a=$(idles)
    vx_e2e_pulsa 480 260
    # Wine names the X window a moment after the editor opens, later on a busy machine.
    vx_hasta "$VX_E2E_LIMITE" hay_ventana || { VX_E2E_CONSERVA=1; vx_e2e_falla "no \"Edit VST\" window: $(cat "$eventos")"; }
    vx_hasta "$VX_E2E_LIMITE" idle_tras "$a" || vx_e2e_falla "the editor was never idled"
    a=$(idles)
    sleep 1
    b=$(idles)
    # About one idle a frame.
    [ $((b - a)) -ge 10 ] || vx_e2e_falla "the editor was idled $((b - a)) times in a second"
}
# The tracker's clock (the time of day, to the second) shows a frame drawn after this was called.
reloj=170x20+0+106
otro_frame() {  # how
    vx_e2e_zona $reloj "$VX_E2E_DIR/reloj.ppm"
    vx_e2e_espera_cambio $reloj "$VX_E2E_DIR/reloj.ppm" "after $1 closed the editor the tracker's clock stands still"
}
cierre_anotado() { [ "$(tail -c1 "$eventos")" = C ]; }
cerrado() {  # how
    vx_hasta "$VX_E2E_LIMITE" sin_ventana || vx_e2e_falla "$1 did not close the editor window"
    vx_hasta "$VX_E2E_LIMITE" cierre_anotado ||
        vx_e2e_falla "$1: the plug-in's editor was not closed last: $(tail -c 40 "$eventos")"
    vivo "when $1 closed the editor"
    local a
    a=$(idles)
    # Two frames of the tracker later (its clock ticked twice), still no idle.
    otro_frame "$1"
    otro_frame "$1"
    [ "$(idles)" = "$a" ] || vx_e2e_falla "the editor was idled after $1 closed it"
    [ "$(tail -c1 "$eventos")" = C ] || vx_e2e_falla "$1: the plug-in's editor was not closed last: $(tail -c 40 "$eventos")"
}
carga_vst() {
    : >"$eventos"
    abre_disco 4
    # An effect loads where the disk page stays; the Multi FX page below shows it.
    vx_e2e_pulsa 300 $((7 + 14 * fila_vst + 7))
    vivo "loading the test plug-in"
    # The disk page's " Exit ", then the menu's "Multi FX".
    vx_e2e_pulsa_cambia 110 103 $botones_disco "the disk page's Exit"
    vx_e2e_pulsa_cambia 380 114 800x352+0+248 "Multi FX"
    vx_e2e_espera_quieta 800x352+0+248 "$VX_E2E_DIR/multifx.ppm" "Multi FX"
}
carga_vst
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
vx_e2e_sale "the end"

# Leaving while a plug-in's editor is open: back to the tracker's window (its taskbar button) and
# its close request (its close box; pidecierre stands for both) ask the exit question, 'y'
# answers it by key, and the program ends with 0, having closed the editor before the plug-in.
vx_e2e_arranca VX_PRUEBA_EVENTOS="$eventos_win" VX_PRUEBA_VST_FLAGS=1
vx_e2e_espera_ventana
vx_e2e_espera_frame "$VX_E2E_DIR/otra_vez.png"
carga_vst
abre_editor
"$VX_E2E_WINE" "$pidecierre" "V@xor Tracker beta 0.76w" >>"$VX_E2E_DIR/salida.txt" 2>&1 ||
    vx_e2e_falla "the tracker's window took no close request"
# Its keyboard device was let go while the editor was in front and is taken back on the next
# read of a frame: a key pressed before that is not seen, as on Windows. A hand comes later than
# a few frames (the editor idles once a frame).
a=$(idles)
vx_hasta "$VX_E2E_LIMITE" idle_tras $((a + 3)) || vx_e2e_falla "the tracker's frames stopped after the close request"
xdotool key y
vx_e2e_espera_fin "$VX_E2E_LIMITE"
[ "$VX_E2E_CODIGO" = 0 ] || vx_e2e_falla "leaving with the editor open: exit code $VX_E2E_CODIGO"
[ "$(tail -c2 "$eventos")" = CX ] ||
    vx_e2e_falla "leaving with the editor open: not its editor, then the plug-in closed last: $(tail -c 40 "$eventos")"
echo "leaving with the editor open: PASS"
echo PASS
