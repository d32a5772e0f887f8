#!/bin/bash
# The Windows tracker's start-up failures and faults under wine: each start-up failure ends with
# its message and exit code 1; a fault in the frame or in a mixing pass saves "backup.vqm" equal
# to a plain save of the same song, shows its message and ends with 1; so does a stack overflow
# in the frame, whose save runs on a thread of its own; a fault in the save ends with 1 at once,
# saying the backup was not written; a fault after the save ends with 1 at once, saying it was.
#   tracker_e2e_fallos.sh TRACKER_EXE RUN_DIR [TRACKER_SDL SDL_RUN_DIR]
set -u
source "$(dirname "$0")/tracker_e2e_lib.sh"
exe=$1
sdl=${3:-}
sdlrun=${4:-}
[ -n "$sdl" ] && [ ! -x "$sdl" ] && sdl=""
vx_e2e_prepara "$exe" "$2" 1024x768
vx_e2e_cfg MODE 4
vx_e2e_sin_cfg FULLSCREEN
limpio=$VX_E2E_DIR/limpio
cp -r "$VX_E2E_INICIO" "$limpio"

# A fresh start folder, changed by the given command.
de_nuevo() {
    rm -rf "$VX_E2E_INICIO" "$VX_E2E_DIR/dialogos.txt"
    cp -r "$limpio" "$VX_E2E_INICIO"
    (cd "$VX_E2E_INICIO" && eval "$1")
}

corre() {  # expected-text, then VAR=VALUE...
    local esperado=$1
    shift
    vx_e2e_arranca "$@"
    vx_e2e_espera_fin 60
    [ "$VX_E2E_CODIGO" = 1 ] || vx_e2e_falla "$caso: exit code $VX_E2E_CODIGO"
    vx_e2e_dialogos | grep -qxF "$esperado" || vx_e2e_falla "$caso: no message '$esperado'"
}

while IFS='|' read -r caso cambio entorno mensaje; do
    de_nuevo "$cambio"
    # shellcheck disable=SC2086
    corre "[] $mensaje" $entorno
    echo "ok: $caso"
done <<'CASOS'
no data pack|rm V@xor.dat||Can't open V@xor.dat file
no configuration|rm V@xor.cfg||ERROR: can't open config file. Use Config Utility
no skin|rm Skins/Default.vqs||Default skin file corrupted
corrupt skin|head -c 300 /dev/urandom >Skins/Default.vqs||Default skin file corrupted
truncated skin|head -c 20 ../limpio/Skins/Default.vqs >Skins/Default.vqs||Can't open Default skin file
no sound device for waveOut|sed -i 's/^#MODE 4/#MODE 2/' V@xor.cfg|HOME=/nonexistent|Can't init sound. Try with other configuration.
CASOS

# The plain save of the running song, then the two faults.
caso="plain save"
de_nuevo true
corre "[] Internal error, backup.vqm saved" VX_EMERGENCIA_TRAS_FRAMES=5
cp "$VX_E2E_INICIO/backup.vqm" "$VX_E2E_DIR/referencia.vqm" || vx_e2e_falla "no backup.vqm"
for fallo in VX_FALLO_TRAS_FRAMES=5 VX_FALLO_MEZCLA_TRAS_FRAMES=5 VX_PILA_TRAS_FRAMES=5; do
    caso=$fallo
    de_nuevo true
    corre "[] Internal error, backup.vqm saved" "$fallo"
    cmp -s "$VX_E2E_INICIO/backup.vqm" "$VX_E2E_DIR/referencia.vqm" ||
        vx_e2e_falla "$fallo: backup.vqm differs from a plain save"
    echo "ok: $fallo"
done

# A fault inside the save, or once the backup is written (releasing the screen, the message),
# ends the program at once with 1, saying on standard error (no message box is shown from a broken
# emergency path) whether the backup was written; whatever began the save: a request, a fault of
# the frame, of the mixing pass or, after a stack overflow, on a thread of its own.
while read -r fallo gancho; do
    caso="$fallo with $gancho"
    de_nuevo true
    antes=$(wc -l <"$VX_E2E_DIR/salida.txt")
    vx_e2e_arranca "$fallo" "$gancho"
    vx_e2e_espera_fin 20
    [ "$VX_E2E_CODIGO" = 1 ] || vx_e2e_falla "$caso: exit code $VX_E2E_CODIGO"
    if [ "$gancho" = VX_FALLO_EN_GUARDADO=1 ]; then
        dice="Internal error, backup.vqm could not be saved" calla="backup.vqm saved"
        [ ! -e "$VX_E2E_INICIO/backup.vqm" ] || vx_e2e_falla "$caso: a backup.vqm was written"
    else
        dice="Internal error, backup.vqm saved" calla="could not be saved"
        cmp -s "$VX_E2E_INICIO/backup.vqm" "$VX_E2E_DIR/referencia.vqm" ||
            vx_e2e_falla "$caso: backup.vqm differs from a plain save"
    fi
    tail -n +$((antes + 1)) "$VX_E2E_DIR/salida.txt" | tr -d '\r' | grep -qxF "$dice" ||
        vx_e2e_falla "$caso: nothing says '$dice'"
    ! vx_e2e_dialogos | grep -q "$calla" || vx_e2e_falla "$caso: a message says '$calla'"
    echo "ok: $caso"
done <<'CASOS'
VX_EMERGENCIA_TRAS_FRAMES=5 VX_FALLO_EN_GUARDADO=1
VX_FALLO_TRAS_FRAMES=5 VX_FALLO_EN_GUARDADO=1
VX_FALLO_MEZCLA_TRAS_FRAMES=5 VX_FALLO_EN_GUARDADO=1
VX_PILA_TRAS_FRAMES=5 VX_FALLO_EN_GUARDADO=1
VX_EMERGENCIA_TRAS_FRAMES=5 VX_FALLO_TRAS_GUARDADO=1
VX_FALLO_TRAS_FRAMES=5 VX_FALLO_TRAS_GUARDADO=1
VX_FALLO_MEZCLA_TRAS_FRAMES=5 VX_FALLO_TRAS_GUARDADO=1
VX_PILA_TRAS_FRAMES=5 VX_FALLO_TRAS_GUARDADO=1
CASOS

# The Linux tracker saves the same song into the same bytes.
if [ -n "$sdl" ]; then
    mkdir -p "$VX_E2E_DIR/sdl"
    cp -r "$sdlrun"/. "$VX_E2E_DIR/sdl/"
    (cd "$VX_E2E_DIR/sdl" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VX_EMERGENCIA_TRAS_FRAMES=5 "$sdl") \
        >"$VX_E2E_DIR/sdl.txt" 2>&1
    cmp -s "$VX_E2E_DIR/sdl/backup.vqm" "$VX_E2E_DIR/referencia.vqm" ||
        vx_e2e_falla "the Linux tracker's backup.vqm differs from the Windows tracker's"
    echo "ok: same backup as the Linux tracker"
fi
echo PASS
