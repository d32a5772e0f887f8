// Notes on the voices: triggering, key-off and stop, the run-time envelopes, and the preview notes
// that the user interface queues for the mixing thread.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/sndplayer.h"
#include "platform/system.h"

namespace {

constexpr int kTamColaEspera = C_SndPlayer::kMaxEspera + 1;  // one slot always stays free
constexpr uint8_t kVelocidadSample = 255;
constexpr uint8_t kVolumenSample = 129;
constexpr int kVolumenMaximo = 128;
constexpr int kVolumenSinSample = 127;
constexpr int kNivelEnvMaximo = 64;
constexpr int kNivelEnvCentro = 32;
constexpr int kFadeOutLleno = 65536;
constexpr int kInstrumentoUltimo = 127;
constexpr uint8_t kSinInstrumento = 255;
constexpr int kNotaEfectivaMaxima = 126;
constexpr uint8_t kPanCentro = 128;
constexpr int kTipoSynth = 1;
// What a restarted envelope set leaves on a voice whose cut-off and Q envelopes are off.
constexpr float kCutOffReinicio = 1000.0f;
constexpr float kQReinicio = 0.8f;
constexpr float kFactorCutOffEnv = 100.0f;
constexpr float kFactorQEnv = 64.0f;
// Degrees to radians as the oscillator has always turned them (3.1415 / 180).
constexpr float kGradosARadianes = 0.017452778f;
constexpr float kVuelta = 360.0f;

int SiguienteEspera(int i) { return (i + 1) % kTamColaEspera; }

// The sample an instrument plays for a note; null when the map names an empty slot.
C_Sample* SampleDeNota(C_Instrumento* ins, int nota) { return ins->DameSample(ins->DameSampleNum(nota)); }

bool TieneDatos(C_Sample* s) { return s && s->DameMuestra() && s->DameTamMuestra() > 0; }

// Keeps an oscillator phase in [0, 360). A phase that is not a number starts over from 0.
float NormalizaFase(float p) {
    if (!std::isfinite(p)) return 0.0f;
    p = std::fmod(p, kVuelta);
    if (p < 0.0f) p += kVuelta;
    // fmod of a tiny negative value plus 360 may round up to 360 itself.
    if (!(p < kVuelta)) p = 0.0f;
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Volume and pan

uint8_t C_SndPlayer::VolumenVoz(const C_CanalMixer* voz) {
    if (!voz) return 0;
    // Each factor is held to its range so that the product neither overflows nor goes negative
    // (a fade-out run below zero, a level or volume from a damaged file).
    const int64_t e = std::clamp(voz->volenv, 0, kNivelEnvMaximo);
    const int64_t f = std::clamp(voz->fadeoutvol, 0, kFadeOutLleno);
    const int64_t v = std::clamp(voz->volcelda, 0, kVolumenMaximo);
    return static_cast<uint8_t>((e * f * v) >> 22);
}

uint8_t C_SndPlayer::PanEnvolvente(int base, int valor) {
    base = std::clamp(base, 0, 255);
    const int amplitud = 128 - std::abs(base - 128);
    // Clamped before it becomes a byte: a centred or hard-right base at the envelope's top would
    // otherwise wrap round to hard left.
    const int pan = base + (((valor - kNivelEnvCentro) * amplitud) >> 5);
    return static_cast<uint8_t>(std::clamp(pan, 0, 255));
}

// ---------------------------------------------------------------------------------------------
// Note triggering

bool C_SndPlayer::PlayNotaLinea(int ch, uint8_t nota, uint8_t instrumento, uint32_t ahora, uint8_t volumen,
                                bool restart) {
    C_CanalMixer* voz = mixer.DameCanal(ch);
    if (!voz || !cancion) return false;

    if (nota == kNotaVacia) {
        if (instrumento == 0) return false;
        const int ins = instrumento - 1;
        if (voz->instrumento == kSinInstrumento || voz->instrumento != ins) {
            // Another instrument on the same pitch.
            PlayInsNota(ins, mixer.DameNotaCanal(ch), 0, volumen, ch, 0, ahora);
            return false;
        }
        // The same instrument again: the note goes on, with its volume and fade-out reset.
        C_Instrumento* instr = cancion->DameInstrumento(ins);
        const uint8_t actual = mixer.DameNotaCanal(ch);
        C_Sample* sample = instr && actual <= kNotaMaxima ? SampleDeNota(instr, actual) : nullptr;
        if (!sample) return false;
        if (restart) {
            PonEnveloppe(instr->DameEnvelope(ENV_VOLUMEN, instr->DameVolEnvActual()),
                         instr->DameEnvelope(ENV_PAN, instr->DamePanEnvActual()),
                         instr->DameEnvelope(ENV_CUTOFF, instr->DameCutOffEnvActual()),
                         instr->DameEnvelope(ENV_Q, instr->DameQEnvActual()), ch, sample->DamePan(),
                         kCutOffReinicio, kQReinicio);
        }
        voz->fadeoutvel = instr->DameFadeOut();
        voz->fadeoutvol = kFadeOutLleno;
        voz->keyoff = 0;
        voz->volcelda = std::min<int>(sample->DameVolumen(), kVolumenMaximo);
        mixer.VolCanal(voz, VolumenVoz(voz));
        mixer.PonCanalActivoSiNoFin(ch, true);
        return false;
    }

    if (nota == kNotaKeyOff) {
        CortaNota(ch, ahora);
        return false;
    }

    if (instrumento != 0) {
        PlayInsNota(instrumento - 1, nota, 0, volumen, ch, 0, ahora);
        return true;
    }
    if (voz->instrumento == kSinInstrumento) return false;
    PlayInsNota(voz->instrumento, nota, 0, static_cast<uint8_t>(std::clamp(voz->volcelda, 0, kVolumenMaximo)), ch,
                0, ahora);
    return true;
}

void C_SndPlayer::PlayInsNota(int instrumento, uint8_t nota, uint32_t offset, uint8_t volumen, int voz,
                              unsigned short pan, uint32_t ahora) {
    if (nota > kNotaMaxima || instrumento < 0 || instrumento > kInstrumentoUltimo || !cancion) return;
    if (!mixer.DameCanal(voz)) return;
    C_Instrumento* ins = cancion->DameInstrumento(instrumento);
    if (!ins) return;
    C_Sample* sample = SampleDeNota(ins, nota);

    // The MIDI note goes out first; the sample part below still plays.
    EnviaNotaMIDI(instrumento, nota, volumen, voz, ahora);

    if (!TieneDatos(sample)) {
        // Only a synthesizer instrument sounds without sample data.
        if (ins->DameTipo() != kTipoSynth) return;
        sample = nullptr;
    }

    int vol = kVolumenSinSample;
    if (sample) vol = volumen > kVolumenMaximo ? std::min<int>(sample->DameVolumen(), kVolumenMaximo) : volumen;

    int notaefectiva = nota;
    if (sample) notaefectiva = std::clamp(nota + sample->DameRelNota() + ins->transpose, 0, kNotaEfectivaMaxima);

    uint8_t panvoz = kPanCentro;
    if (pan & 0xFF00)
        panvoz = static_cast<uint8_t>(pan & 0xFF);
    else if (sample)
        panvoz = sample->DamePan();

    const float cutoff = CutOffNota(&ins->filtro);

    // Whatever sounds on the channel is released, handed to a virtual voice or cut; the channel
    // then holds a clean voice.
    C_CanalMixer* canal = mixer.DameCanal(voz);
    if (canal->envs[ENV_VOLUMEN].on && canal->activo) canal->keyoff = 1;
    mixer.ActivaCanal(voz);
    canal = mixer.DameCanal(voz);
    if (!canal) return;

    PonEnveloppe(ins->DameEnvelope(ENV_VOLUMEN, ins->DameVolEnvActual()),
                 ins->DameEnvelope(ENV_PAN, ins->DamePanEnvActual()),
                 ins->DameEnvelope(ENV_CUTOFF, ins->DameCutOffEnvActual()),
                 ins->DameEnvelope(ENV_Q, ins->DameQEnvActual()), voz, panvoz, cutoff, ins->filtro.q);

    canal->fadeoutvel = ins->DameFadeOut();
    canal->fadeoutvol = kFadeOutLleno;
    canal->keyoff = 0;

    uint32_t mascaraenvios = 0;
    float niveles[kNumEnviosVoz];
    for (int i = 0; i < kNumEnviosVoz; i++) {
        const C_InstrEf* envio = ins->DameEfecto(static_cast<unsigned short>(i));
        if (envio->on) mascaraenvios |= 1u << i;
        niveles[i] = envio->nivel;
    }

    canal->volcelda = vol;
    const uint8_t volaplicado = VolumenVoz(canal);
    mixer.VolCanal(canal, volaplicado);

    uint8_t mascarasubgrupos = 0;
    for (int g = 0; g < kNumSubGrupos; g++)
        if (ins->subgrupos[g]) mascarasubgrupos |= static_cast<uint8_t>(1u << g);

    // A synthesizer instrument sounds through its synth's MIDI notes only.
    if (ins->DameTipo() != 0 || !sample) return;

    const float g1 = 2.0f * ins->gain * (1.0f - ins->balance);
    const float g2 = 2.0f * ins->gain * ins->balance;

    // The data comes through the clone link; the loop is the sample's own. Every pointer is
    // brought inside the data and onto a whole frame before the mixer sees it.
    float* datos = sample->DameMuestra();
    const uint8_t canales = sample->DameMonoStereo();
    const uint32_t tamframe = canales == 2 ? 2 : 1;
    uint32_t largo = sample->DameTamMuestra();
    largo -= largo % tamframe;
    auto AFrame = [&](uint64_t valores) {
        const uint32_t v = static_cast<uint32_t>(std::min<uint64_t>(valores, largo));
        return v - v % tamframe;
    };
    const uint32_t inicio = AFrame(static_cast<uint64_t>(offset) * tamframe);
    const uint32_t loopini = AFrame(sample->DameLoopIni());
    const uint32_t loopfin = AFrame(sample->DameLoopFin());
    uint8_t tipoloop = sample->DameTipoLoop();
    // A loop without length (or one turned round) plays the sample once to its end.
    if (tipoloop > kLoopPingPong || loopfin <= loopini) tipoloop = kLoopNinguno;

    TModulacion mod;
    mod.on = ins->filtro.oscforma != 0 ? 1 : 0;
    mod.cantidad = ins->filtro.cutoffamp;
    mod.velocidad = ins->filtro.oscfrec;

    // Saturated rather than wrapped: a tune on top of a large finetune must not jump the other way.
    const int8_t finetune = static_cast<int8_t>(std::clamp(sample->DameFineTune() + ins->tune, -128, 127));

    mixer.PlayCanal(voz, datos + inicio, datos + largo, datos + loopfin, datos + loopini, volaplicado, tipoloop,
                    canales, static_cast<uint8_t>(instrumento), mascaraenvios, nota, g1, g2, ins->DameWaveOutOn(),
                    niveles, ins->filtro.on, cutoff, ins->filtro.q, ins->filtro.tipo, &mod, &mod, notaefectiva,
                    finetune, ins->GetNoteDeath(), mascarasubgrupos);

    if (ins->DameMuted()) canal->muteinstr = 1;

    TCanalEfectos& ef = canalesef[voz];
    ef.vibratopos = 0;
    ef.vibratomitad = 0;
    ef.tremolopos = 0;
    ef.tremolomitad = 0;
    ef.vibratobase = static_cast<float>(canal->periodo);
}

float C_SndPlayer::CutOffNota(C_FiltroIns* filtro) {
    if (!filtro) return 0.0f;
    const float c = filtro->cutoff;
    const float a = filtro->cutoffamp;
    const float r = filtro->oscfrec;
    // A phase that is not a number starts over from 0.
    if (!std::isfinite(filtro->oscpos)) filtro->oscpos = 0.0f;

    float resultado = c;
    int sentido = 0;  // which way the phase runs after this note
    const float p = NormalizaFase(filtro->oscpos);
    switch (filtro->oscforma) {
        case 1:  // cosine
            resultado = c - std::cos(p * kGradosARadianes) * a;
            sentido = 1;
            break;
        case 2:  // square
            resultado = std::cos(p * kGradosARadianes) * a < 0.0f ? c + a : c - a;
            sentido = 1;
            break;
        case 3:  // saw
            resultado = c - (2.0f * p / kVuelta - 1.0f) * a;
            sentido = 1;
            break;
        case 4:  // reverse saw
            resultado = c - (2.0f * p / kVuelta - 1.0f) * a;
            sentido = -1;
            break;
        case 5: {  // random; the phase stays
            const float u = static_cast<float>(std::rand()) / (static_cast<float>(RAND_MAX) + 1.0f);
            resultado = c - (2.0f * u - 1.0f) * a;
            break;
        }
        default:
            break;
    }

    // A rate of 0, a negative one or one that is not a number leaves the phase where it is:
    // stepping by 360 / r would never come back into range.
    if (sentido != 0 && std::isfinite(r) && r > 0.0f)
        filtro->oscpos = NormalizaFase(p + static_cast<float>(sentido) * (kVuelta / r));

    if (!std::isfinite(resultado)) resultado = c;
    return resultado;
}

// ---------------------------------------------------------------------------------------------
// Run-time envelopes

void C_SndPlayer::PonEnveloppe(C_Enveloppe* vol, C_Enveloppe* pan, C_Enveloppe* cutoff, C_Enveloppe* q, int voz,
                               uint8_t panbase, float cut, float qv) {
    C_CanalMixer* canal = mixer.DameCanal(voz);
    if (!canal) return;
    const bool activo = canal->activo != 0;

    TEstadoEnv& ev = canal->envs[ENV_VOLUMEN];
    ev = TEstadoEnv();
    ev.env = vol;
    if (vol && vol->DameActivo()) {
        ev.on = 1;
        if (activo) {
            ActualizaEnvolvente(&ev, canal);
            canal->volenv = std::clamp(ev.valor, 0, kNivelEnvMaximo);
            mixer.VolCanalRamp(canal, VolumenVoz(canal));
        }
    } else {
        canal->volenv = kNivelEnvMaximo;
        mixer.VolCanal(canal, VolumenVoz(canal));
    }

    TEstadoEnv& ep = canal->envs[ENV_PAN];
    ep = TEstadoEnv();
    ep.env = pan;
    ep.base = panbase;
    if (pan && pan->DameActivo()) {
        ep.on = 1;
        // On a voice not yet started the pan is left to the tick's envelope step.
        if (activo) {
            ActualizaEnvolvente(&ep, canal);
            mixer.PanCanal(canal, PanEnvolvente(ep.base, ep.valor));
        }
    } else {
        mixer.PanCanal(canal, panbase);
    }

    TEstadoEnv& ec = canal->envs[ENV_CUTOFF];
    ec = TEstadoEnv();
    ec.env = cutoff;
    if (cutoff && cutoff->DameActivo()) {
        ec.on = 1;
        if (activo) {
            ActualizaEnvolvente(&ec, canal);
            canal->cutoff = static_cast<float>(ec.valor) * kFactorCutOffEnv;
        }
    } else {
        canal->cutoff = cut;
    }

    TEstadoEnv& eq = canal->envs[ENV_Q];
    eq = TEstadoEnv();
    eq.env = q;
    if (q && q->DameActivo()) {
        eq.on = 1;
        if (activo) {
            ActualizaEnvolvente(&eq, canal);
            canal->q = static_cast<float>(eq.valor) / kFactorQEnv;
        }
    } else {
        canal->q = qv;
    }
}

void C_SndPlayer::ActualizaEnvolvente(TEstadoEnv* estado, C_CanalMixer* voz) {
    if (!estado || !estado->on || !estado->env) return;
    C_Enveloppe* env = estado->env;
    // Only points 0..count - 1 are read, whatever count the envelope holds.
    const int n = std::clamp<int>(env->DameNumPuntos(), 1, kMaxPuntosEnv);
    auto X = [env](int i) { return static_cast<float>(env->DamePunto(i)->x); };
    auto Y = [env](int i) { return static_cast<float>(env->DamePunto(i)->y); };

    float pos = estado->pos;
    if (!std::isfinite(pos) || pos < 0.0f) pos = 0.0f;

    int s = 0;
    for (int i = 0; i < n; i++)
        if (X(i) <= pos) s = i;

    float valor;
    if (s == n - 1) {
        valor = Y(s);
    } else {
        const float dx = X(s + 1) - X(s);
        if (dx <= 0.0f) {
            valor = Y(s);
        } else {
            const float t = (pos - X(s)) / dx;
            valor = (1.0f - t) * Y(s) + t * Y(s + 1);
        }
        pos += 1.0f;
        if (env->DameSustainActivo() && !(voz && voz->keyoff)) {
            const float xs = X(std::min<int>(env->DamePuntoSustain(), n - 1));
            if (pos >= xs) pos = xs;
        }
        if (env->DameLoopActivo()) {
            const int fin = std::min<int>(env->DamePuntoFinLoop(), n - 1);
            const int ini = std::min<int>(env->DamePuntoIniLoop(), n - 1);
            if (pos >= X(fin)) pos = X(ini);
        }
    }
    estado->pos = pos;
    // Levels live in 0..64; a point a damaged file left higher counts as the top.
    estado->valor = std::clamp(static_cast<int>(valor), 0, kNivelEnvMaximo);
}

void C_SndPlayer::ActualizaEnv(C_CanalMixer* voz) {
    if (!voz || !voz->activo) return;
    ActualizaEnvVol(voz);
    ActualizaEnvPan(voz);
    ActualizaEnvCutoff(voz);
    ActualizaEnvQ(voz);
    if (!voz->keyoff) return;
    // The fade-out runs only after key-off; the value applied is the one before this tick's step.
    mixer.VolCanalRamp(voz, VolumenVoz(voz));
    voz->fadeoutvol = std::max(voz->fadeoutvol - 2 * static_cast<int>(voz->fadeoutvel), 0);
    if (voz->fadeoutvol <= 0) StopCanal(voz);
}

void C_SndPlayer::ActualizaEnvVol(C_CanalMixer* voz) {
    if (!voz || !voz->envs[ENV_VOLUMEN].on) return;
    ActualizaEnvolvente(&voz->envs[ENV_VOLUMEN], voz);
    voz->volenv = std::clamp(voz->envs[ENV_VOLUMEN].valor, 0, kNivelEnvMaximo);
    mixer.VolCanalRamp(voz, VolumenVoz(voz));
}

void C_SndPlayer::ActualizaEnvPan(C_CanalMixer* voz) {
    if (!voz || !voz->envs[ENV_PAN].on) return;
    TEstadoEnv& e = voz->envs[ENV_PAN];
    ActualizaEnvolvente(&e, voz);
    mixer.PanCanal(voz, PanEnvolvente(e.base, e.valor));
}

void C_SndPlayer::ActualizaEnvCutoff(C_CanalMixer* voz) {
    if (!voz || !voz->envs[ENV_CUTOFF].on) return;
    ActualizaEnvolvente(&voz->envs[ENV_CUTOFF], voz);
    voz->cutoff = static_cast<float>(voz->envs[ENV_CUTOFF].valor) * kFactorCutOffEnv;
}

void C_SndPlayer::ActualizaEnvQ(C_CanalMixer* voz) {
    if (!voz || !voz->envs[ENV_Q].on) return;
    ActualizaEnvolvente(&voz->envs[ENV_Q], voz);
    voz->q = static_cast<float>(voz->envs[ENV_Q].valor) / kFactorQEnv;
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
//
// Voice numbers come from the user interface (a released preview key) as well as from the
// replayer; one outside the channel voices names nothing, never voice 0.

void C_SndPlayer::CortaNota(int voz, uint32_t ahora) {
    if (voz < 0 || voz >= kNumVoces) return;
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
    if (voz < 0 || voz >= kNumVoces) return;
    C_CanalMixer* canal = mixer.DameCanal(voz);
    if (canal && canal->envs[ENV_VOLUMEN].on && canal->activo) canal->keyoff = 1;
}

void C_SndPlayer::StopCanal(int voz) {
    if (voz < 0 || voz >= kNumVoces) return;
    StopCanal(mixer.DameCanal(voz));
}

void C_SndPlayer::StopCanal(C_CanalMixer* voz) {
    if (!voz) return;
    for (TEstadoEnv& env : voz->envs) env.on = 0;
    mixer.StopCanal(voz);
}

// ---------------------------------------------------------------------------------------------
// Mute and solo

void C_SndPlayer::MutedCanalesID(unsigned short instrumento, bool on) {
    auto Marca = [&](C_CanalMixer* v) {
        if (v && v->instrumento == instrumento) v->muteinstr = on ? 1 : 0;
    };
    for (int i = 0; i < kNumVoces; i++) Marca(mixer.DameCanal(i));
    for (int i = 0; i < kNumVocesVirtuales; i++) Marca(mixer.DameCanalVirtual(i));
}

void C_SndPlayer::DejaSoloCanalesID(unsigned short instrumento) {
    auto Marca = [&](C_CanalMixer* v) {
        if (v) v->muteinstr = v->instrumento != instrumento ? 1 : 0;
    };
    for (int i = 0; i < kNumVoces; i++) Marca(mixer.DameCanal(i));
    for (int i = 0; i < kNumVocesVirtuales; i++) Marca(mixer.DameCanalVirtual(i));
}

void C_SndPlayer::QuitaMutedTodosCanales() {
    for (int i = 0; i < kNumVoces; i++)
        if (C_CanalMixer* v = mixer.DameCanal(i)) v->muteinstr = 0;
    for (int i = 0; i < kNumVocesVirtuales; i++)
        if (C_CanalMixer* v = mixer.DameCanalVirtual(i)) v->muteinstr = 0;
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
    if (!EncolaEspera(e)) return -1;
    can = (can + 1) % kNumVoces;
    return e.voz;
}

int C_SndPlayer::PlayInsEsperaInChannel(uint8_t nota, uint8_t instrumento, int voz, uint8_t velocidad) {
    if (voz < 0 || voz >= kNumVoces) return -1;
    TNotaEspera e;
    e.instrumento = instrumento;
    e.nota = nota;
    e.voz = voz;
    e.velocidad = velocidad;
    return EncolaEspera(e) ? voz : -1;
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
