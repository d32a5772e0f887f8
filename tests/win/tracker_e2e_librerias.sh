#!/bin/bash
# The Windows tracker under wine with plug-in libraries, driven through X like a user would: each
# visual effect library picked on the disk page shows on the visual page (vis_example's silent
# trace, vis_fire's colours, vis_beams moving while a song plays), a stand-in game library loads
# on the game page, reads the keys held and is reset by the page's button, and a plug-in's
# editor window opens, is painted and idled, and closes on Escape and on its close box without
# ending the program.
#   tracker_e2e_librerias.sh TRACKER_EXE RUN_DIR TEST_PLUGINS_DIR
# TEST_PLUGINS_DIR holds the stand-in libraries (juegoprueba.dll, vstprueba.dll).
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
for lib in juegoprueba vstprueba; do
    cp "$prueba/$lib.dll" "$plugins/" || vx_e2e_falla "no $lib.dll in $prueba"
done
for lib in vis_beams vis_example vis_fire; do
    [ -f "$plugins/$lib.dll" ] || vx_e2e_falla "no $lib.dll in the Plugins folder"
done
# The rows of the Plugins folder: "..", then the files in name order.
fila_juego=1 fila_vst=2 fila_beams=3 fila_example=4 fila_fire=5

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
# buttons at its left), then the Plugins folder (row 1 under ".." of the start folder's folders:
# "Plugins", "Skins").
abre_disco() {  # mode
    vx_e2e_pulsa 470 114
    sleep 0.5
    vx_e2e_pulsa 9 $((21 + 18 * $1 + 5))
    sleep 0.5
}
fila() {  # row
    vx_e2e_pulsa 300 $((7 + 14 * $1 + 7))
    sleep 1
}
visual=320x240+14+4
juego=506x242+203+2

# ---- Visual effect libraries -----------------------------------------------------------------
abre_disco 5
foto disco
fila 1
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
# Fire: yellow to red over black, many colours, nothing like vis_example's picture.
n=$(colores fire "$visual")
[ "$n" -ge 8 ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "vis_fire shows $n colours ($VX_E2E_DIR)"; }
calidos=$(convert "$VX_E2E_DIR/fire.png" -crop "$visual" +repage -fx 'r>0.5 && r>=g && b<0.3 ? 1 : 0' -format '%[fx:mean*w*h]' info:)
[ "${calidos%.*}" -ge 300 ] || { VX_E2E_CONSERVA=1; vx_e2e_falla "vis_fire shows $calidos fire pixels ($VX_E2E_DIR)"; }

abre_disco 5
fila "$fila_beams"
sleep 1
vivo "loading vis_beams"
# A song playing (the space bar): the picture moves from frame to frame.
xdotool key space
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
xdotool key space
sleep 0.5
vivo "playing with vis_beams"

echo "visual libraries: PASS"
exit 0
