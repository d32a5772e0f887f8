// Notes on the voices: triggering, key-off and stop, the run-time envelopes, and the preview notes
// that the user interface queues for the mixing thread.
#include "engine/sndplayer.h"
#include "platform/system.h"

namespace {

constexpr int kTamColaEspera = C_SndPlayer::kMaxEspera + 1;  // one slot always stays free
constexpr uint8_t kVelocidadSample = 255;
constexpr uint8_t kVolumenSample = 129;

int SiguienteEspera(int i) { return (i + 1) % kTamColaEspera; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Note triggering

bool C_SndPlayer::PlayNotaLinea(int, uint8_t, uint8_t, uint32_t, uint8_t, bool) {
    // filled in with note triggering
    return false;
}

void C_SndPlayer::PlayInsNota(int, uint8_t, uint32_t, uint8_t, int, unsigned short, uint32_t) {
    // filled in with note triggering
}

float C_SndPlayer::CutOffNota(C_FiltroIns* filtro) {
    // filled in with note triggering (cut-off modulation)
    return filtro ? filtro->cutoff : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Run-time envelopes

void C_SndPlayer::PonEnveloppe(C_Enveloppe*, C_Enveloppe*, C_Enveloppe*, C_Enveloppe*, int, uint8_t, float,
                               float) {
    // filled in with the run-time envelopes
}

void C_SndPlayer::ActualizaEnvolvente(TEstadoEnv*, C_CanalMixer*) {
    // filled in with the run-time envelopes
}

void C_SndPlayer::ActualizaEnv(C_CanalMixer*) {
    // filled in with the run-time envelopes
}

void C_SndPlayer::ActualizaEnvVol(C_CanalMixer*) {
    // filled in with the run-time envelopes
}

void C_SndPlayer::ActualizaEnvPan(C_CanalMixer*) {
    // filled in with the run-time envelopes
}

void C_SndPlayer::ActualizaEnvCutoff(C_CanalMixer*) {
    // filled in with the run-time envelopes
}

void C_SndPlayer::ActualizaEnvQ(C_CanalMixer*) {
    // filled in with the run-time envelopes
}

void C_SndPlayer::ActualizaEnveloppes() {
    for (int ch = 0; ch < kNumVoces; ch++) {
        C_CanalMixer* voz = mixer.DameCanal(ch);
        if (voz) ActualizaEnv(voz);
    }
    for (int ch = 0; ch < kNumVocesVirtuales; ch++) {
        C_CanalMixer* voz = mixer.DameCanalVirtual(ch);
        if (voz) ActualizaEnv(voz);
    }
}

// ---------------------------------------------------------------------------------------------
// Key-off and stop

void C_SndPlayer::CortaNota(int voz, uint32_t ahora) {
    C_CanalMixer* canal = mixer.DameCanal(voz);
    if (!canal) return;
    mixer.StopMidiOutNote(static_cast<uint8_t>(voz), ahora);
    // A note with a volume envelope releases through it; anything else is cut (with the mixer's
    // short fade).
    if (canal->envs[ENV_VOLUMEN].on && canal->activo)
        canal->keyoff = 1;
    else
        StopCanal(canal);
}

void C_SndPlayer::CortaNota2(int voz, uint32_t) {
    C_CanalMixer* canal = mixer.DameCanal(voz);
    if (canal && canal->envs[ENV_VOLUMEN].on && canal->activo) canal->keyoff = 1;
}

void C_SndPlayer::StopCanal(int voz) { StopCanal(mixer.DameCanal(voz)); }

void C_SndPlayer::StopCanal(C_CanalMixer* voz) {
    if (!voz) return;
    for (TEstadoEnv& env : voz->envs) env.on = 0;
    mixer.StopCanal(voz);
}

// ---------------------------------------------------------------------------------------------
// Mute and solo

void C_SndPlayer::MutedCanalesID(unsigned short, bool) {
    // filled in with mute and solo
}

void C_SndPlayer::DejaSoloCanalesID(unsigned short) {
    // filled in with mute and solo
}

void C_SndPlayer::QuitaMutedTodosCanales() {
    // filled in with mute and solo
}

// ---------------------------------------------------------------------------------------------
// Preview notes
//
// The user interface is the only producer and the mixing thread (the tick) the only consumer:
// the producer writes an entry and then publishes the write index, the consumer reads the
// entries up to the index it saw and then publishes the read index. One slot stays unused so
// that a full ring and an empty one differ.

bool C_SndPlayer::EncolaEspera(const TNotaEspera& nota) {
    const int escritura = esperaescritura.load(std::memory_order_relaxed);
    const int siguiente = SiguienteEspera(escritura);
    if (siguiente == esperalectura.load(std::memory_order_acquire)) return false;
    espera[escritura] = nota;
    esperaescritura.store(siguiente, std::memory_order_release);
    return true;
}

int C_SndPlayer::PlayInsEspera(uint8_t nota, uint8_t instrumento, uint8_t velocidad) {
    // Shared by every caller: previews walk the channel voices round robin.
    static int can = 0;
    TNotaEspera e;
    e.instrumento = instrumento;
    e.nota = nota;
    e.voz = can;
    e.velocidad = velocidad;
    if (!EncolaEspera(e)) return 0;
    can = (can + 1) % kNumVoces;
    return e.voz;
}

int C_SndPlayer::PlayInsEsperaInChannel(uint8_t nota, uint8_t instrumento, int voz, uint8_t velocidad) {
    if (voz < 0 || voz >= kNumVoces) return 0;
    TNotaEspera e;
    e.instrumento = instrumento;
    e.nota = nota;
    e.voz = voz;
    e.velocidad = velocidad;
    return EncolaEspera(e) ? voz : 0;
}

// Consumer side: call it only from the mixing thread, or while mixing is off.
void C_SndPlayer::PlayInstrumentosTeclado() { HazTickEspera(); }

void C_SndPlayer::HazTickEspera() {
    int lectura = esperalectura.load(std::memory_order_relaxed);
    const int escritura = esperaescritura.load(std::memory_order_acquire);
    if (lectura == escritura) return;
    const uint32_t ahora = System::GetTickCount();
    while (lectura != escritura) {
        const TNotaEspera e = espera[lectura];
        lectura = SiguienteEspera(lectura);
        esperalectura.store(lectura, std::memory_order_release);
        if (e.voz < 0 || e.voz >= kNumVoces) continue;
        if (ganchoespera) ganchoespera(e, ganchodato);
        const uint8_t volumen = e.velocidad == kVelocidadSample ? kVolumenSample : e.velocidad;
        PlayInsNota(e.instrumento, static_cast<uint8_t>(e.nota), 0, volumen, e.voz, 0, ahora);
        canalesef[e.voz].efecto = 0;
        canalesef[e.voz].efvolumen = 0;
        if (C_CanalMixer* canal = mixer.DameCanal(e.voz)) mixer.PreCalculoCanal(canal);
    }
}
