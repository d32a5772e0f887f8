#include "platform/sdl/nosound.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/log.h"
#include "platform/sdl/manejofallos.h"

C_Nosound* nsptr = nullptr;

namespace {

// Truncates toward zero. The mixer clamps already; clamping again keeps the conversion defined
// for any float that reaches us (NaN included).
int16_t AMuestra16(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return static_cast<int16_t>(v);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CTimerSDLSound

CTimerSDLSound::CTimerSDLSound(C_Nosound* driver) : driver(driver) {}

CTimerSDLSound::~CTimerSDLSound() {
    Stop();
    callback = nullptr;
}

bool CTimerSDLSound::Init(ICallback* cb, uint32_t) {
    callback = cb;
    on = false;
    return true;
}

void CTimerSDLSound::Start(uint32_t) {
    if (on) return;
    // Whatever the ring held from before the stop must not be heard again.
    SDL_LockAudio();
    if (driver) driver->LimpiaRing();
    on = true;
    SDL_UnlockAudio();
    SDL_PauseAudio(0);
}

void CTimerSDLSound::Stop() {
    if (!on) return;
    SDL_PauseAudio(1);
    // SDL holds this lock around every callback, so taking it waits for one in progress. SDL
    // tests its pause flag before it takes the lock, so a callback may still begin after this;
    // it finds the timer off and only writes silence.
    SDL_LockAudio();
    on = false;
    SDL_UnlockAudio();
}

bool CTimerSDLSound::IsOn() { return on; }

// ---------------------------------------------------------------------------------------------
// C_Nosound

C_Nosound::C_Nosound() = default;

C_Nosound::~C_Nosound() {
    // A driver deleted while open would leave SDL calling back into freed memory.
    UnInit();
    if (nsptr == this) nsptr = nullptr;
}

bool C_Nosound::Init(void*, int, char, int rate, ITimer::ICallback* callback) {
    if (inicializado) UnInit();
    // SDL has one audio device; another open driver owns it and its callback.
    if (nsptr && nsptr != this && nsptr->inicializado) {
        SDL_SetError("Audio device already in use");
        Log.printf("Couldn't open audio: %s\n", SDL_GetError());
        return false;
    }

    nsptr = this;
    posicion = 0;
    ultimapeticion = 0;
    LimpiaRing();

    // The timer must exist before SDL can call back.
    timer = new CTimerSDLSound(this);
    timer->Init(callback, 0);

    bool abierto = false;
    if (rate < kMinRate || rate > kMaxRate) {
        // SDL 1.2 takes 0 for its default rate and tries absurd ones; refuse them here.
        SDL_SetError("Unsupported sample rate %d Hz", rate);
    } else {
        SDL_AudioSpec deseado;
        std::memset(&deseado, 0, sizeof deseado);
        deseado.freq = rate;
        deseado.format = AUDIO_S16LSB;
        deseado.channels = 2;
        deseado.samples = 1024;
        deseado.callback = fill_audio;
        deseado.userdata = nullptr;
        // No obtained spec: SDL converts to the device, so every callback asks for 4096 bytes.
        abierto = SDL_OpenAudio(&deseado, nullptr) >= 0;
    }
    if (!abierto) {
        Log.printf("Couldn't open audio: %s\n", SDL_GetError());
        delete timer;
        timer = nullptr;
        nsptr = nullptr;
        return false;
    }

    // SDL stays paused until the mixer starts the timer, after its own set-up.
    Log.print("SDL audio initialized.\n");
    inicializado = true;
    return true;
}

void C_Nosound::MandaBuffer(float* mezcla, int frames, uint32_t) {
    if (!mezcla || frames <= 0) return;
    // The mask keeps the count inside the ring (and even); a request of 16384 frames writes
    // nothing.
    const uint32_t muestras = (static_cast<uint32_t>(frames) * 2u) & 0x7FFEu;
    for (uint32_t i = 0; i < muestras; ++i) ring[i] = AMuestra16(mezcla[i]);
}

void C_Nosound::CogePosActualBuff(uint32_t* pos) {
    if (!pos) return;
    // SDL has consumed one request since the previous pass.
    posicion = (posicion + static_cast<uint32_t>(ultimapeticion)) & 0xFFFFu;
    *pos = posicion;
}

void C_Nosound::UnInit() {
    if (!inicializado) return;
    if (timer) timer->Stop();
    // Closing joins SDL's audio thread; only then may the timer the callback uses go.
    SDL_CloseAudio();
    delete timer;
    timer = nullptr;
    inicializado = false;
    if (nsptr == this) nsptr = nullptr;
}

int16_t C_Nosound::DameMuestraRing(int indice) const {
    if (indice < 0 || indice >= kMuestrasRing) return 0;
    return ring[indice];
}

void C_Nosound::LimpiaRing() { std::memset(ring, 0, sizeof ring); }

void C_Nosound::Rellena(uint8_t* stream, int length) {
    ultimapeticion = length;
    CTimerSDLSound* t = timer;
    if (!t || !t->IsOn()) {
        std::memset(stream, 0, static_cast<size_t>(length));
        return;
    }
    if (ITimer::ICallback* cb = t->GetCallback()) cb->Call();

    // The ring is written as 16-bit little-endian, whatever the host.
    const int bytes = std::min(length, static_cast<int>(kTamRing));
    for (int i = 0; i + 1 < bytes; i += 2) {
        const uint16_t m = static_cast<uint16_t>(ring[i / 2]);
        stream[i] = static_cast<uint8_t>(m & 0xFF);
        stream[i + 1] = static_cast<uint8_t>(m >> 8);
    }
    if (bytes & 1) stream[bytes - 1] = static_cast<uint8_t>(static_cast<uint16_t>(ring[bytes / 2]) & 0xFF);
    // A request larger than the ring gets silence for the rest.
    if (length > bytes) std::memset(stream + bytes, 0, static_cast<size_t>(length - bytes));
}

void fill_audio(void*, uint8_t* stream, int length) {
    if (!stream || length <= 0) return;
    CompruebaFalloEnMezcla();
    C_Nosound* d = nsptr;
    if (!d) {
        std::memset(stream, 0, static_cast<size_t>(length));
        return;
    }
    d->Rellena(stream, length);
}

// This build has one output kind: SDL audio (3).
C_DriverSnd* CreateDriverSnd(int kind) { return kind == 3 ? new (std::nothrow) C_Nosound : nullptr; }
