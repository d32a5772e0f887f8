#!/bin/bash
# A song with a library effect in its master insert slot, loaded from the disk page of the
# Windows tracker under wine and played into the disk writer's file, carries the effect's impulse
# response; the same song without the effect carries none. The song holds one short click: with
# the delay's defaults each copy follows the last after 22050 interleaved values at 0.75 of it.
#   tracker_e2e_efectos.sh TRACKER_EXE RUN_DIR CANCIONFX_EXE
set -u
source "$(dirname "$0")/tracker_e2e_lib.sh"
exe=$1
rundir=$2
cancionfx=$3
eco=$(dirname "$0")/eco_raw.py
vx_e2e_prepara "$exe" "$rundir" 800x600
vx_e2e_cfg MODE 4
limpio=$VX_E2E_DIR/limpio
cp -r "$VX_E2E_INICIO" "$limpio"

# Wine shows the Linux root as drive Z.
ruta_win() { local r=$1; echo "Z:${r//\//\\}"; }

# The songs, written beside the helper with the delay library of the tracker's own folder.
"$VX_E2E_WINE" "$cancionfx" "$(ruta_win "$VX_E2E_DIR/seco.vqm")" \
    >"$VX_E2E_DIR/cancionfx.txt" 2>&1 || vx_e2e_falla "the helper wrote no dry song: $(cat "$VX_E2E_DIR/cancionfx.txt")"
"$VX_E2E_WINE" "$cancionfx" "$(ruta_win "$VX_E2E_DIR/eco.vqm")" \
    "$(ruta_win "$limpio/Plugins/fx_delay.dll")" \
    >>"$VX_E2E_DIR/cancionfx.txt" 2>&1 || vx_e2e_falla "the helper wrote no song with the delay: $(cat "$VX_E2E_DIR/cancionfx.txt")"

# Whether the recording holds the click and, after it, as much as eco_raw.py reads for the
# longest lag.
grabado() {  # RAW
    [ -s "$1" ] || return 1
    python3 - "$1" <<'PY'
import array, sys
with open(sys.argv[1], "rb") as f:
    datos = f.read()
x = array.array("h")
x.frombytes(datos[: len(datos) // 2 * 2])
if sys.byteorder != "little":
    x.byteswap()
inicio = next((i for i, v in enumerate(x) if abs(v) > 500), None)
sys.exit(0 if inicio is not None and max(0, inicio - 64) + 66150 + 400 + 4000 <= len(x) else 1)
PY
}

# One run: a fresh start folder holding only this song, "Disc op", the song's row under the three
# folder rows ("..", "Plugins", "Skins"), "Play" in the top right corner, until the recording
# holds the click and its copies, the end.
toca() {
    local cancion=$1
    rm -rf "$VX_E2E_INICIO" "$VX_E2E_DIR/dialogos.txt"
    cp -r "$limpio" "$VX_E2E_INICIO"
    cp "$VX_E2E_DIR/$cancion" "$VX_E2E_INICIO/"
    vx_e2e_arranca
    vx_e2e_espera_ventana
    vx_e2e_espera_frame "$VX_E2E_DIR/frame.png"
    vx_e2e_pulsa_cambia 470 114 200x100+0+0 "$cancion: Disc op"
    # The song's four channels replace the ten of the empty song in the pattern's header.
    vx_e2e_pulsa_cambia 300 58 500x15+0+246 "$cancion: loading"
    vx_e2e_pulsa 773 9
    vx_e2e_espera "$cancion: no click with its copies in diskwritter.raw" grabado "$VX_E2E_INICIO/diskwritter.raw"
    kill -0 "$VX_E2E_PID" 2>/dev/null || vx_e2e_falla "$cancion: the program ended playing"
    vx_e2e_sale "$cancion"
    # Only the start-up notice (two lines).
    if vx_e2e_dialogos | grep -vxF -e "[V@xor Tracker beta 0.76w] V@xor Tracker beta 0.76w" \
        -e "This is a beta version: save your work often." | grep -q .; then
        vx_e2e_falla "$cancion: unexpected messages"
    fi
    cp "$VX_E2E_INICIO/diskwritter.raw" "$VX_E2E_DIR/${cancion%.vqm}.raw" 2>/dev/null ||
        vx_e2e_falla "$cancion: no diskwritter.raw"
    python3 "$eco" "$VX_E2E_DIR/${cancion%.vqm}.raw" 22050 44100 66150 >"$VX_E2E_DIR/${cancion%.vqm}.txt" ||
        vx_e2e_falla "$cancion: $(cat "$VX_E2E_DIR/${cancion%.vqm}.txt")"
    echo "$cancion:"
    cat "$VX_E2E_DIR/${cancion%.vqm}.txt"
}

toca seco.vqm
toca eco.vqm

# Per lag: the gain expected with the delay; the best match must be at the lag itself, and what is
# left after taking the copy out must be small against the click.
while read -r lag esperado; do
    read -r _ g mejor resto < <(grep "^$lag " "$VX_E2E_DIR/eco.txt")
    awk -v g="$g" -v e="$esperado" 'BEGIN { exit !(g > e - 0.02 && g < e + 0.02) }' ||
        vx_e2e_falla "with the delay the copy at $lag has gain $g, not $esperado"
    [ "$mejor" = "$lag" ] || vx_e2e_falla "with the delay the copy near $lag is best matched at $mejor"
    awk -v r="$resto" 'BEGIN { exit !(r < 0.01) }' || vx_e2e_falla "with the delay the copy at $lag leaves $resto"
    read -r _ g _ _ < <(grep "^$lag " "$VX_E2E_DIR/seco.txt")
    awk -v g="$g" 'BEGIN { exit !(g > -0.02 && g < 0.02) }' || vx_e2e_falla "without the delay there is a copy at $lag ($g)"
done <<'LAGS'
22050 0.75
44100 0.5625
66150 0.421875
LAGS
echo PASS
