// The sound outputs a build offers and the ring arithmetic its drivers share. Pure code: both
// builds compile it and the Linux tests check the Windows tables too.
#pragma once

#include <cstdint>

// One driver number of the configuration (MODE mapped by the start-up code).
struct SalidaSonido {
    int numero;           // driver number handed to C_SndPlayer::Init
    int modo;             // the output kind the player reports (GetMixerMode)
    int kindmixer;        // the kind C_Mixer::Init creates a driver for
    const char* antes;    // logged before the mixer starts
    const char* fallo;    // logged when it does not
    const char* exito;    // logged when it does
};

// The outputs of the Windows build (driver numbers 0..4) and of the SDL build (2 only).
const SalidaSonido* DameSalidaSonidoWin(int numero);
const SalidaSonido* DameSalidaSonidoSDL(int numero);
// This build's table; null for a number it does not have.
const SalidaSonido* DameSalidaSonido(int numero);

// The flag C_Mixer::Init passes to the driver of a mixer kind; -1 for a kind the build lacks.
int FlagDriverSndWin(int kindmixer);
int FlagDriverSndSDL(int kindmixer);
int FlagDriverSnd(int kindmixer);

namespace RingSnd {

// Rates every driver accepts: outside them a wrong configuration would divide by zero or ask
// for a huge ring, so Init refuses and start-up reports the usual sound error.
constexpr int kRateMin = 8000;
constexpr int kRateMax = 96000;
inline bool RateValido(int rate) { return rate >= kRateMin && rate <= kRateMax; }

// 200 ms of stereo 16-bit frames, the size of the waveOut ring and of the secondary buffer.
inline uint32_t Tam200ms(uint32_t rate) { return static_cast<uint32_t>(uint64_t(rate) * 800u / 1000u); }

// A delay asked for by the mixer, kept inside the ring and on a frame.
inline uint32_t LimitaDelay(uint32_t bytes, uint32_t ring) { return (bytes < ring ? bytes : ring) & ~3u; }

// DirectSound's starting delay: 18000 bytes, or the last whole frame below a smaller buffer.
inline uint32_t DelayInicialDS(uint32_t tambuffer) {
    if (tambuffer > 18000) return 18000;
    return tambuffer >= 4 ? (tambuffer - 4) & ~3u : 0;
}

// Sample index (16-bit values, left and right interleaved) where a block for the mixer's write
// position lands: one delay ahead, inside the ring. The sum is taken in 64 bits.
inline uint32_t IndiceEscritura(uint32_t posicion, uint32_t delay, uint32_t ring) {
    if (ring < 4) return 0;
    return static_cast<uint32_t>((uint64_t(posicion) + delay) % ring) / 2;
}

// A device position in frames as a byte offset into the ring, in 64 bits so that long playing
// does not make the position jump.
inline uint32_t PosDesdeFrames(uint64_t frames, uint32_t ring) {
    return ring ? static_cast<uint32_t>((frames * 4u) % ring) : 0;
}

// Bytes a simulated device plays in elapsed milliseconds.
inline uint32_t AvanceBytes(uint32_t rate, uint32_t elapsed) {
    return static_cast<uint32_t>(static_cast<double>(rate) * elapsed * 4 * 0.001);
}

// A simulated position after elapsed milliseconds, wrapped by mascara (0xFFFF, 0xFFFFF).
inline uint32_t AvanzaPosicion(uint32_t posicion, uint32_t rate, uint32_t elapsed, uint32_t mascara) {
    return (posicion + AvanceBytes(rate, elapsed)) & mascara;
}

// A mixed value on the 16-bit scale as a sample: truncated toward zero, held inside 16 bits.
inline int16_t AMuestra(float v) {
    if (!(v == v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return static_cast<int16_t>(v);
}

// Writes frames stereo frames into a ring of muestras 16-bit values from value index indice,
// wrapping to the start at its end.
void EscribeRing(int16_t* ring, uint32_t muestras, uint32_t indice, const float* mezcla, int frames);

}  // namespace RingSnd
