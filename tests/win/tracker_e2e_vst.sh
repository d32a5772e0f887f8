#!/bin/bash
# VST 2 plug-ins in the Windows tracker under wine, through its disk page: a song whose instrument
# plays song synth 0 is loaded, the logging test instrument is loaded as that synth and the
# logging test effect into an effect slot; playing sends the notes to the instrument and the sound
# through the effect. The song saved with both and loaded again in a new run brings both back.
#   tracker_e2e_vst.sh TRACKER_EXE RUN_DIR CANCIONFX_EXE VST_DIR
# VST_DIR holds vstefecto.dll and vstsynth.dll, which log to the file VX_VSTPRUEBA_REGISTRO names.
set -u
source "$(dirname "$0")/tracker_e2e_lib.sh"
exe=$1
rundir=$2
cancionfx=$3
vstdir=$4
vx_e2e_prepara "$exe" "$rundir" 800x600
vx_e2e_cfg MODE 4

# Wine shows the Linux root as drive Z.
ruta_win() { local r=$1; echo "Z:${r//\//\\}"; }

# The plug-ins in a folder of their own, which the settings name as the synth and effect folders;
# the disk page starts there in those modes.
mkdir -p "$VX_E2E_INICIO/VST"
cp "$vstdir/vstefecto.dll" "$vstdir/vstsynth.dll" "$VX_E2E_INICIO/VST/"
vx_e2e_cfg DIRECTORY_SYNTH "\"$(ruta_win "$VX_E2E_INICIO/VST")\""
vx_e2e_cfg DIRECTORY_FX "\"$(ruta_win "$VX_E2E_INICIO/VST")\""
"$VX_E2E_WINE" "$cancionfx" "$(ruta_win "$VX_E2E_INICIO/notas.vqm")" --synth >"$VX_E2E_DIR/cancionfx.txt" 2>&1 ||
    vx_e2e_falla "the helper wrote no song: $(cat "$VX_E2E_DIR/cancionfx.txt")"
registro=$VX_E2E_DIR/registro.txt

# Where the disk page (at the screen's corner) has what the test clicks: the mode boxes, "Save",
# the list's rows (the start folder lists "..", "Plugins", "Skins", "VST", then the song; the
# plug-in folder "..", then the two libraries), and "Play" at the top right.
# Each click is checked by what it changes: on the screen the mode boxes, the pattern's header
# (the song's four channels), the synth list at the top right; in the plug-ins' log the effect
# opened, and once playing, the notes and the sound they log.
modos=20x180+0+20
modo_modulo() { vx_e2e_pulsa_cambia 12 28 $modos "Module mode"; }
modo_synth() { vx_e2e_pulsa_cambia 12 82 $modos "Synth mode"; }
modo_efecto() { vx_e2e_pulsa_cambia 12 100 $modos "Effect mode"; }
fila() { vx_e2e_pulsa_cambia 300 $((8 + 14 * $1 + 7)) "$2" "$3"; }
# What comprueba_registro reads is all there: three note-ons, the instrument processing with a
# note held, the effect processing.
tocado() {
    [ "$(grep -c "^instrument event 144 [0-9]* [1-9]" "$registro")" -ge 3 ] &&
        grep -qE "^instrument process [0-9]+ [1-9]" "$registro" && grep -q "^effect process " "$registro"
}
toca() {
    vx_e2e_pulsa 773 9
    # Checked below with what is missing, if anything.
    vx_hasta "$VX_E2E_LIMITE" tocado || true
}

arranca() {
    : >"$registro"
    vx_e2e_arranca VX_VSTPRUEBA_REGISTRO="$(ruta_win "$registro")"
    vx_e2e_espera_ventana
    vx_e2e_espera_frame "$VX_E2E_DIR/frame.png"
    vx_e2e_pulsa_cambia 470 114 200x100+0+0 "Disc op"
    fila 4 500x15+0+246 "loading the song"
}

termina() {
    kill -0 "$VX_E2E_PID" 2>/dev/null || vx_e2e_falla "$1: the program ended"
    vx_e2e_sale "$1"
    if vx_e2e_dialogos | grep -vxF -e "[V@xor Tracker beta 0.76w] V@xor Tracker beta 0.76w" \
        -e "This is a beta version: save your work often." | grep -q .; then
        vx_e2e_falla "$1: unexpected messages"
    fi
}

# What the plug-ins logged: the instrument got the song's three note-ons in order (its notes
# C-4, E-4 and G#-4 are MIDI notes 48, 52 and 56) and processed with notes held; the effect
# processed sound.
comprueba_registro() {
    local paso=$1
    cp "$registro" "$VX_E2E_DIR/registro_$paso.txt"
    local notas
    notas=$(grep "^instrument event 144 " "$registro" | awk '$5 > 0 { print $4 }' | head -n 3 | tr '\n' ' ')
    [ "$notas" = "48 52 56 " ] || vx_e2e_falla "$paso: the instrument got the note-ons '$notas', not '48 52 56'"
    grep -qE "^instrument process [0-9]+ [1-9]" "$registro" || vx_e2e_falla "$paso: the instrument never played with a note held"
    grep -q "^effect process " "$registro" || vx_e2e_falla "$paso: the effect never processed"
}

# First run: the song, then the instrument as synth 1 and the effect into the current slot, play.
arranca
modo_synth
fila 2 200x120+540+0 "loading the instrument"
modo_efecto
# The effect slot shows nothing of it here: its log shows it opened.
vx_e2e_pulsa 300 $((8 + 14 + 7))
vx_e2e_espera "the effect did not open" grep -q "^effect dispatcher " "$registro"
toca
comprueba_registro cargados
echo "ok: loaded from the disk page, the notes reach the instrument and the effect processes"

# Saved over the song: "Save" opens the save dialog, 'y' saves, the overwrite question shows,
# 'y' again overwrites. The song plays on: only the parts of the dialogs above the scrolling
# pattern are watched (the save dialog's top, the question's box over the save dialog).
modo_modulo
cp "$VX_E2E_INICIO/notas.vqm" "$VX_E2E_DIR/antes.vqm"
dialogo=400x80+150+150
pregunta=185x50+345+205
vx_e2e_pulsa_cambia 121 13 $dialogo "Save" 1000
vx_e2e_zona $pregunta "$VX_E2E_DIR/guardar.ppm"
xdotool key y
vx_e2e_espera_cambio $pregunta "$VX_E2E_DIR/guardar.ppm" "'y' to save: no overwrite question" 1000
vx_e2e_captura "$VX_E2E_DIR/sobrescribir.png"
xdotool key y
guardado() { ! cmp -s "$VX_E2E_INICIO/notas.vqm" "$VX_E2E_DIR/antes.vqm"; }
vx_hasta "$VX_E2E_LIMITE" guardado || vx_e2e_falla "the song was not saved"
termina "first run"
for lib in vstsynth vstefecto; do
    grep -aq "$lib" "$VX_E2E_INICIO/notas.vqm" || vx_e2e_falla "the saved song names no $lib"
done
echo "ok: saved with both"

# Second run: only the song is loaded; both plug-ins come back with it.
arranca
toca
comprueba_registro recargados
termina "second run"
echo "ok: loaded again, both plug-ins come back and play"
echo PASS
