/*
 * Describes the sound outputs of the Windows and SDL builds and writes mixed audio into a driver's
 * ring. A driver number selects a row whose kindmixer is the value the flag functions take, and
 * the platform macro decides which pair of functions the unsuffixed names forward to. EscribeRing
 * keeps no state, so the caller works out the index for each block.
 */
#include "platform/salidas.h"

namespace {

// The lookup indexes by numero, so rows must stay in that order. The other columns do not follow
// it: driver 3 reports mode 2 and uses mixer kind 4.
const SalidaSonido kSalidasWin[] = {
    {0, 0, 1, "\t- starting dsound 1st plane...\n", "\t- dsound 1st plane failed\n", "\t- dsound 1st plano started\n"},
    {1, 1, 2, "\t- starting dsound 2nd plane...\n", "\t- dsound 2nd plane failed\n", "\t- dsound 2nd plane started\n"},
    {2, 3, 3, "\t- starting nosound...\n", "\t- nosound failed\n", "\t- nosound started\n"},
    {3, 2, 4, "\t- starting waveout...\n", "\t- waveout failed\n", "\t- waveout started\n"},
    {4, 3, 5, "\t- starting diskwritter...\n", "\t- diskwritter failed\n", "\t- diskwritter started\n"},
};

const SalidaSonido kSalidaSDL = {2, 3, 3, "\t- starting nosound...\n", "\t- nosound failed\n", "\t- nosound started\n"};

}  // namespace

const SalidaSonido* DameSalidaSonidoWin(int numero) {
    return numero >= 0 && numero < 5 ? &kSalidasWin[numero] : nullptr;
}

const SalidaSonido* DameSalidaSonidoSDL(int numero) { return numero == 2 ? &kSalidaSDL : nullptr; }

int FlagDriverSndWin(int kindmixer) {
    switch (kindmixer) {
        case 1: return 0;  // DirectSound writing the primary buffer
        case 2: return 1;  // DirectSound through a secondary buffer
        case 3:
        case 4:
        case 5: return 0;
        default: return -1;
    }
}

int FlagDriverSndSDL(int kindmixer) { return kindmixer == 3 ? 0 : -1; }

#ifdef _WIN32
const SalidaSonido* DameSalidaSonido(int numero) { return DameSalidaSonidoWin(numero); }
int FlagDriverSnd(int kindmixer) { return FlagDriverSndWin(kindmixer); }
#else
const SalidaSonido* DameSalidaSonido(int numero) { return DameSalidaSonidoSDL(numero); }
int FlagDriverSnd(int kindmixer) { return FlagDriverSndSDL(kindmixer); }
#endif

namespace RingSnd {

void EscribeRing(int16_t* ring, uint32_t muestras, uint32_t indice, const float* mezcla, int frames) {
    // Fewer than two values would round down to an empty ring, and the modulo below would divide
    // by zero.
    if (!ring || !mezcla || frames <= 0 || muestras < 2) return;
    muestras &= ~1u;
    // With 8 values, index 11 wraps to 3 and is then rounded down to 2, a left sample.
    if (indice >= muestras) indice %= muestras;
    indice &= ~1u;  // a frame never straddles the end
    for (int i = 0; i < frames; i++) {
        ring[indice] = AMuestra(mezcla[2 * i]);
        ring[indice + 1] = AMuestra(mezcla[2 * i + 1]);
        indice += 2;
        if (indice >= muestras) indice = 0;
    }
}

}  // namespace RingSnd
