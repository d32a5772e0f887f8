#include "engine/sndplayer.h"

#include <algorithm>
#include <thread>

#include "platform/log.h"
#include "platform/salidas.h"
#include "platform/system.h"
#include "plugins/host/plugin.h"

C_SndPlayer* m_pSndPlayer = nullptr;

bool HazTick() { return m_pSndPlayer ? m_pSndPlayer->HazTick() : false; }

namespace {

constexpr int kBPMDefecto = 125;
constexpr int kTempoDefecto = 6;
constexpr int kCanalesDefecto = 10;

}  // namespace

C_SndPlayer::C_SndPlayer() {
    if (!m_pSndPlayer) m_pSndPlayer = this;
}

C_SndPlayer::~C_SndPlayer() {
    delete cancion;
    cancion = nullptr;
    if (m_pSndPlayer == this) m_pSndPlayer = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

int C_SndPlayer::Init(void* ventana, int kind, char device, IExitEmergency* exit, uint32_t rate) {
    this->ventana = ventana;
    this->device = static_cast<signed char>(device);
    exitemergency = exit;
    Log.printf("SampleRate = %i\n", static_cast<int>(rate));
    // kind is the driver number; each build has its own table of outputs.
    const SalidaSonido* salida = DameSalidaSonido(kind);
    if (!salida) return 1;
    modo = salida->modo;
    Log.print(salida->antes);
    const int r = mixer.Init(salida->kindmixer, device, ventana, nullptr, exit, rate);
    if (r != 0) {
        Log.print(salida->fallo);
        return r;
    }
    Log.print(salida->exito);
    ActivaCancion(nullptr);
    return 0;
}

void C_SndPlayer::UnInit() { mixer.UnInit(); }

// ---------------------------------------------------------------------------------------------
// Song hand-over

void C_SndPlayer::ActivaCancion(C_Cancion* nueva) {
    if (!nueva) {
        nueva = new C_Cancion;
        nueva->PonBPM(kBPMDefecto);
        nueva->PonTempo(kTempoDefecto);
        nueva->PonNumCanales(kCanalesDefecto);
        const uint8_t ceros[kMaxOrdenes] = {};
        nueva->PonListaOrdenPatrones(ceros);
        nueva->PonTamOrdenPatrones(1);
        nueva->PonRestart(0);
        nueva->AnyadePatron(new C_Patron);
    }
    if (playing) Stop(true, 1);

    // Handing the active song over again must not free it: its effects already live in the mixer.
    if (nueva != cancion) {
        for (int i = 0; i < kNumEfectos; i++)
            if (mixer.GetEffect(i)) mixer.SetEffect(i, nullptr);
        delete cancion;
    }

    cancion = nueva;
    CalculaBytesTick(cancion->DameBPM(), cancion->DameTempo());
    posorden = 0;
    linea = 0;
    ReleePatron();
    mixer.PonAmplificacion(cancion->DameAmplificacion());
    // The mixer owns the live effects from now on; the song keeps a view of its slots.
    for (int i = 0; i < kNumEfectos; i++) {
        CEffect* efecto = cancion->QuitaEfecto(i);
        if (efecto) mixer.SetEffect(i, efecto);
    }
    cancion->PonEfectosVivos(mixer.DameEfectos());
    for (int i = 0; i < kMaxInstrumentos; i++) {
        C_Instrumento* ins = cancion->DameInstrumento(i);
        if (ins && ins->GetSynth()) mixer.TempInitSynth(ins->GetSynth());
    }
}

// ---------------------------------------------------------------------------------------------
// Transport

void C_SndPlayer::Play(uint8_t flags) {
    if (!cancion) return;
    // Playing again while a song plays resets what every tick reads (the command state, the
    // voices, the pattern and row): no pass may run half-way through it.
    mixer.ConMotor([&] {
        for (TCanalEfectos& ef : canalesef) ef = TCanalEfectos{};
        flagloop = 0;
        flagsalto = 0;
        flagbreak = 0;
        linealoop = 0;
        posicionsalto = 0;
        lineabreak = 0;
        patterndelay = 0;
        pasolinea = 0;
        for (int ch = 0; ch < kNumVoces; ch++) StopCanal(ch);
        patternloop = flags & 1;
        if (!(flags & 2)) {
            ReleePatron();
            linea = 0;
        }
        tiempoinicio = System::GetTickCount();
        tick = 0;
        playing.store(1, std::memory_order_release);
    });
}

void C_SndPlayer::Stop(bool seguir, int hard) {
    // The transport flag and the voices are what the next tick reads: both change under the
    // engine lock, so no pass renders a voice while it is released or reset.
    mixer.ConMotor([&] {
        if (!seguir) playing.store(0, std::memory_order_release);
        if (hard) {
            mixer.StopTodo();
            return;
        }
        const uint32_t ahora = System::GetTickCount();
        for (int ch = 0; ch < kNumVoces; ch++) CortaNota(ch, ahora);
    });
}

void C_SndPlayer::PonNumCanales(int n) {
    if (!cancion) return;
    mixer.ConMotor([&] {
        const int antes = cancion->DameNumCanales();
        cancion->PonNumCanales(n);
        // Voices of the channels that went away would otherwise keep sounding unreached.
        if (n < antes)
            for (int ch = std::max(n, 0); ch < kNumVoces; ch++) StopCanal(ch);
    });
}

void C_SndPlayer::PonBloquearEndSong(bool on) {
    bloquearfin = on ? 1 : 0;
    if (!on) bloqueado = 0;
}

void C_SndPlayer::Panic() {
    mixer.ConMotor([this] {
        playing.store(0, std::memory_order_release);
        mixer.StopTodo();
        if (cancion) {
            for (int i = 0; i < kMaxSynths; i++) {
                CSynth* synth = cancion->DameSynth(i);
                if (!synth) continue;
                synth->SetMainsOn(false);
                synth->SetMainsOn(true);
            }
        }
        for (int i = 0; i < kNumEfectosEnvio; i++) {
            CEffect* efecto = mixer.GetEffect(i);
            if (efecto) efecto->Panic();
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Position

C_Patron* C_SndPlayer::PatronONulo(int numero) {
    C_Patron* p = cancion ? cancion->DamePatron(numero) : nullptr;
    return p ? p : &patronvacio;
}

int C_SndPlayer::LineasDe(int numero) { return PatronONulo(numero)->DameNumLineas(); }

void C_SndPlayer::ReleePatron() {
    numpatron = cancion ? cancion->DameOrdenPatrones(posorden) : 0;
    patronactual = PatronONulo(numpatron);
}

C_Patron* C_SndPlayer::DamePatronActual() { return PatronONulo(numpatron); }

void C_SndPlayer::PonLineaActual(unsigned short l) { linea = l; }

void C_SndPlayer::PonPosActualOrdenPats(unsigned short pos) {
    if (pos >= kMaxOrdenes) return;
    posorden = pos;
}

void C_SndPlayer::DamePatronYLineaActual(C_Patron*& patron, unsigned short& l, int& num, int& pos) {
    patron = PatronONulo(numpatron);
    l = static_cast<unsigned short>(linea);
    num = numpatron;
    pos = posorden;
}

int C_SndPlayer::DameTamOrdenPatrones() { return cancion ? cancion->DameTamOrdenPatrones() : 0; }

void C_SndPlayer::PonTamOrdenPatrones(unsigned short tam) {
    if (!cancion) return;
    cancion->PonTamOrdenPatrones(std::clamp<int>(tam, 1, kMaxOrdenes));
    ReleePatron();
}

void C_SndPlayer::PonOrdenPatrones(unsigned short pos, unsigned short patron) {
    if (!cancion || pos >= kMaxOrdenes || patron >= kMaxPatrones) return;
    cancion->PonOrdenPatrones(pos, patron);
    ReleePatron();
}

int C_SndPlayer::DameNumPatron(unsigned short pos) { return cancion ? cancion->DameOrdenPatrones(pos) : 0; }

int C_SndPlayer::DameRestart() { return cancion ? cancion->DameRestart() : 0; }

void C_SndPlayer::PonRestart(unsigned short pos) {
    if (!cancion) return;
    cancion->PonRestart(pos < cancion->DameTamOrdenPatrones() ? pos : 0);
}

int C_SndPlayer::RestartValido() {
    if (!cancion) return 0;
    const int r = cancion->DameRestart();
    return (r >= 0 && r < cancion->DameTamOrdenPatrones()) ? r : 0;
}

void C_SndPlayer::PonPatronOrden(int pos) {
    if (cancion && pos >= 0 && pos < cancion->DameTamOrdenPatrones() && pos < kMaxOrdenes) {
        posorden = pos;
        ReleePatron();
    }
    pasolinea = 0;
}

bool C_SndPlayer::PasaPatronOrdenSiguiente() {
    bool vuelta = false;
    if (cancion) {
        vuelta = AvanzaOrden(true);
        ReleePatron();
    }
    pasolinea = 0;
    return vuelta;
}

void C_SndPlayer::PasaPatronOrdenSiguienteNoRestart() {
    if (cancion && posorden + 1 < cancion->DameTamOrdenPatrones() && posorden + 1 < kMaxOrdenes) {
        posorden++;
        ReleePatron();
    }
    pasolinea = 0;
}

void C_SndPlayer::PasaPatronOrdenAnterior() {
    if (posorden > 0) {
        posorden--;
        ReleePatron();
    }
    pasolinea = 0;
}

void C_SndPlayer::PasaPatronSiguiente() {
    if (numpatron < kMaxPatrones - 1) numpatron++;
    linea = std::min(linea, LineasDe(numpatron) - 1);
    patronactual = PatronONulo(numpatron);
    pasolinea = 0;
}

void C_SndPlayer::PasaPatronAnterior() {
    if (numpatron > 0) numpatron--;
    linea = std::min(linea, LineasDe(numpatron) - 1);
    patronactual = PatronONulo(numpatron);
    pasolinea = 0;
}

// ---------------------------------------------------------------------------------------------
// Timing and rate

void C_SndPlayer::CalculaBytesTick(int bpm, int speed) {
    // BPM 0 would divide by zero, and a tick of less than one frame would leave the mixing loop
    // producing nothing between ticks.
    const float b = static_cast<float>(std::max(bpm, 1));
    const float hz = static_cast<float>(std::max(mixer.DameHz(), 0));
    mixer.PonSamplesTick(std::max(hz / (2.0f * b / 5.0f), 1.0f));
    mixer.CalculaBytesTick(bpm, speed);
}

void C_SndPlayer::PonBPM(unsigned short bpm) {
    if (!cancion) return;
    cancion->PonBPM(bpm);
    CalculaBytesTick(cancion->DameBPM(), cancion->DameTempo());
}

void C_SndPlayer::PonTempo(unsigned char tempo) {
    if (!cancion) return;
    cancion->PonTempo(tempo);
    CalculaBytesTick(cancion->DameBPM(), cancion->DameTempo());
}

void C_SndPlayer::SetSampleRate(int rate) {
    mixer.SetHz(rate);
    if (cancion)
        CalculaBytesTick(cancion->DameBPM(), cancion->DameTempo());
    else
        CalculaBytesTick(kBPMDefecto, kTempoDefecto);
    // Switching an effect off and on makes it read the new rate.
    for (int i = 0; i < kNumEfectos; i++) {
        CEffect* efecto = mixer.GetEffect(i);
        if (!efecto) continue;
        const bool estaba = efecto->on;
        efecto->SetOn(false);
        if (estaba) efecto->SetOn(true);
    }
}

void C_SndPlayer::PonAmplificacion(float v) {
    mixer.PonAmplificacion(v);
    if (cancion) cancion->PonAmplificacion(v);
}

// ---------------------------------------------------------------------------------------------
// Mixing guard

void C_SndPlayer::SetMixerEngine(bool on) {
    mixer.SetTimer(on);
    while (renderizandosonido.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

// ---------------------------------------------------------------------------------------------
// The tick and the row stepper

bool C_SndPlayer::HazTick() {
    bool fin = false;
    // Saturating: while the speed is 0 the counter would otherwise wrap to negative values and
    // hold the first row back for over a hundred ticks once a speed is set again.
    if (tick < INT8_MAX) tick++;

    if (cancion && playing.load(std::memory_order_relaxed) && !bloqueado) {
        const int velocidad = std::min(cancion->DameTempo(), static_cast<int>(INT8_MAX));
        if (velocidad > 0) {
            if (tick >= velocidad) {
                tick = 0;
                if (patterndelay) {
                    patterndelay--;
                } else {
                    fin = SigLinea();
                    fin = PlayLinea() || fin;
                    if (fin && bloquearfin) bloqueado = 1;
                }
            } else {
                ActualizaEfColEfectos(static_cast<char>(tick));
                ActualizaEfColVolumen();
            }
        }
    }

    HazTickEspera();

    for (int ch = 0; ch < kNumVoces; ch++) {
        C_CanalMixer* voz = mixer.DameCanal(ch);
        if (voz) ActualizaEnv(voz);
    }
    for (int ch = 0; ch < kNumVocesVirtuales; ch++) {
        C_CanalMixer* voz = mixer.DameCanalVirtual(ch);
        if (voz) ActualizaEnv(voz);
    }

    mixer.PreCalculos();
    return fin;
}

bool C_SndPlayer::AvanzaOrden(bool avisar) {
    // Positions at or past the order length (the list was shortened under the player) count as
    // running off the end as well.
    if (posorden + 1 >= cancion->DameTamOrdenPatrones() || posorden + 1 >= kMaxOrdenes) {
        if (avisar && finorden) finorden->FinOrden();
        posorden = RestartValido();
        return true;
    }
    posorden++;
    return false;
}

bool C_SndPlayer::SigLinea() {
    if (!cancion) return false;
    bool vuelta = false;
    patronactual = PatronONulo(numpatron);

    if (flagloop) linea = linealoop;

    if (flagbreak) {
        if (patternloop) {
            linea = 0;
        } else {
            vuelta = AvanzaOrden(false);
            ReleePatron();
            linea = lineabreak < LineasDe(numpatron) ? lineabreak : 0;
        }
    } else if (!flagloop) {
        linea += pasolinea;
        if (linea >= patronactual->DameNumLineas()) {
            if (patternloop) {
                linea = 0;
            } else {
                vuelta = AvanzaOrden(true);
                ReleePatron();
                pasolinea = 0;
                linea = 0;
            }
        }
    }

    if (flagsalto) {
        if (!flagbreak) linea = 0;
        posorden = posicionsalto < cancion->DameTamOrdenPatrones() ? posicionsalto : 0;
        ReleePatron();
    }

    // A loop row taken over from a longer pattern, or a break row followed by a jump into a
    // shorter one, would leave the line outside the pattern being played.
    patronactual = PatronONulo(numpatron);
    if (linea < 0 || linea >= patronactual->DameNumLineas()) linea = 0;

    if (pasolinea == 0) pasolinea = 1;
    return vuelta;
}

TCanalEfectos* C_SndPlayer::DameCanalEfectos(int ch) {
    if (ch < 0 || ch >= kNumVoces) return nullptr;
    return &canalesef[ch];
}
