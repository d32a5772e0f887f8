#include "engine/instrumento.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "plugins/host/plugin.h"

// ---------------------------------------------------------------------------------------------
// C_Enveloppe

C_Enveloppe::C_Enveloppe() {
    // A flat line through the middle, so a pan or filter envelope switched on does nothing
    // until it is edited.
    for (int i = 0; i < 5; i++) {
        puntos[i].x = static_cast<uint16_t>(i * 40);
        puntos[i].y = 32;
    }
}

void C_Enveloppe::PonPunto(int indice, uint16_t x, uint16_t y) {
    if (indice < 0 || indice >= kMaxPuntosEnv) return;
    puntos[indice].x = x;
    puntos[indice].y = y;
}

PuntoEnv* C_Enveloppe::DamePunto(int indice) {
    if (indice < 0 || indice >= kMaxPuntosEnv) return nullptr;
    return &puntos[indice];
}

const PuntoEnv* C_Enveloppe::DamePunto(int indice) const {
    if (indice < 0 || indice >= kMaxPuntosEnv) return nullptr;
    return &puntos[indice];
}

void C_Enveloppe::AnyadePunto(int indice) {
    const int n = numpuntos;
    if (indice >= 0 && indice < n && n < kMaxPuntosEnv) {
        for (int j = n; j > indice + 1; j--) puntos[j] = puntos[j - 1];
        numpuntos = static_cast<uint8_t>(n + 1);

        const int xi = puntos[indice].x;
        const int yi = puntos[indice].y;
        int x, y;
        if (indice == n - 1) {
            x = xi + 20;
            y = yi;
        } else {
            // Integer division truncates toward zero, which is what the editor expects when
            // the neighbours are not yet in order.
            x = xi + (puntos[indice + 2].x - xi) / 2;
            y = yi + (puntos[indice + 2].y - yi) / 2;
        }
        puntos[indice + 1].x = static_cast<uint16_t>(std::clamp(x, 0, 0xFFFF));
        puntos[indice + 1].y = static_cast<uint16_t>(std::clamp(y, 0, 0xFFFF));
    }
    Revisar();
}

void C_Enveloppe::BorraPunto(int indice) {
    // A count a file left above the array only has the array's points behind it.
    const int n = std::min<int>(numpuntos, kMaxPuntosEnv);
    // The first point anchors the envelope at the note start and can never go.
    if (indice > 0 && indice < n && n >= 2) {
        for (int j = indice; j < n - 1; j++) puntos[j] = puntos[j + 1];
        puntos[n - 1] = PuntoEnv{};
        numpuntos = static_cast<uint8_t>(n - 1);
    }
    Revisar();
}

void C_Enveloppe::Revisar() {
    if (numpuntos > kMaxPuntosEnv) numpuntos = kMaxPuntosEnv;
    if (numpuntos == 0) numpuntos = 1;
    const int n = numpuntos;

    puntos[0].x = 0;
    for (int i = 0; i < n; i++) {
        if (i > 0 && puntos[i].x < puntos[i - 1].x) puntos[i].x = puntos[i - 1].x;
        if (i < n - 1 && puntos[i + 1].x < puntos[i].x) puntos[i + 1].x = puntos[i].x;
        if (puntos[i].x > kEnvXMaximo) puntos[i].x = kEnvXMaximo;
        if (puntos[i].y > kEnvYMaximo) puntos[i].y = kEnvYMaximo;
    }

    const uint8_t ultimo = static_cast<uint8_t>(n - 1);
    if (sustain > ultimo) sustain = ultimo;
    if (loopini > ultimo) loopini = ultimo;
    if (loopfin > ultimo) loopfin = ultimo;
    if (loopfin < loopini) loopfin = loopini;
}

// ---------------------------------------------------------------------------------------------
// MIDI settings and filter

C_InstrMIDI::C_InstrMIDI() {
    std::fill(std::begin(controladores), std::end(controladores), kSinControlador);
}

namespace {
// The filter's ranges (and its defaults, which Reset gives).
constexpr float kCutoffMaximo = 10000.0f, kCutoffDefecto = 5000.0f;
constexpr float kOscFrecMinima = 1.0f, kOscFrecMaxima = 100.0f, kOscFrecDefecto = 50.0f;
constexpr float kQDefecto = 0.5f;
constexpr uint8_t kMaxDispositivoMidi = 127;
}  // namespace

void C_FiltroIns::Reset() {
    on = 0;
    cutoff = 5000.0f;
    cutoffamp = 5000.0f;
    oscforma = 0;
    oscfrec = 50.0f;
    q = 0.5f;
    qamp = 0.5f;
    qoscforma = 0;
    qoscfrec = 10.0f;
    tipo = 1;
    oscpos = 0.0f;
    qoscpos = 0.0f;
}

// ---------------------------------------------------------------------------------------------
// C_Instrumento

C_Instrumento::C_Instrumento() {
    for (int i = 0; i < kNumPatEfectos; i++) pateffects[i] = i;
    for (int i = 0; i < kNumEnviosInstr; i++) envios[i].destino = static_cast<uint8_t>(i);
    Revisar();
}

C_Instrumento::~C_Instrumento() {
    for (C_Sample*& s : samples) {
        delete s;
        s = nullptr;
    }
    // The synth belongs to the instrument like its samples do; the plug-in kinds release their
    // library in their own destructor.
    delete synth;
    synth = nullptr;
}

bool C_Instrumento::AnyadeSample(C_Sample* sample) {
    if (!sample) return false;
    // Already ours: storing it a second time would free it twice.
    for (const C_Sample* s : samples)
        if (s == sample) return false;
    if (numsamples < 0 || numsamples >= kMaxSamplesInstrumento) {
        // Callers hand the sample over either way; keeping it would leak it.
        delete sample;
        return false;
    }
    delete samples[numsamples];
    samples[numsamples] = sample;
    numsamples++;
    return true;
}

C_Sample* C_Instrumento::PonSample(unsigned short slot, C_Sample* sample, bool keep) {
    if (slot >= kMaxSamplesInstrumento) return nullptr;
    if (!sample && !keep) return nullptr;
    // A sample that already sits in one of our slots would end up owned twice.
    if (sample)
        for (const C_Sample* s : samples)
            if (s == sample) return nullptr;

    C_Sample* viejo = samples[slot];
    if (sample && !keep) {
        if (viejo) sample->PonRelNota(viejo->DameRelNota());
        sample->PonVolumen(128);
    }
    samples[slot] = sample;
    return viejo;
}

C_Sample* C_Instrumento::DameSample(int slot) {
    if (slot < 0 || slot >= kMaxSamplesInstrumento) return nullptr;
    return samples[slot];
}

const C_Sample* C_Instrumento::DameSample(int slot) const {
    if (slot < 0 || slot >= kMaxSamplesInstrumento) return nullptr;
    return samples[slot];
}

void C_Instrumento::PonSampleNum(uint8_t nota, uint8_t slot) {
    if (nota >= kNumNotasMapa || slot >= kMaxSamplesInstrumento) return;
    mapa[nota] = slot;
}

uint8_t C_Instrumento::DameSampleNum(int nota) const {
    if (nota < 0 || nota >= kNumNotasMapa) return 0;
    return mapa[nota];
}

void C_Instrumento::PonPatEffect(int indice, int valor) {
    if (indice < 0 || indice >= kNumPatEfectos) return;
    if (valor < 0 || valor >= kNumPatEfectos) return;
    pateffects[indice] = valor;
}

int C_Instrumento::DamePatEffect(int indice) const {
    if (indice < 0 || indice >= kNumPatEfectos) return 0;
    const int v = pateffects[indice];
    // The replayer indexes its effect table with the answer: an entry nobody repaired yet
    // plays the effect the cell asked for.
    if (v < 0 || v >= kNumPatEfectos) return indice;
    return v;
}

void C_Instrumento::PonNombre(const char* texto) {
    if (!texto) {
        nombre[0] = '\0';
        return;
    }
    std::size_t n = 0;
    while (n < kMaxNombre - 1 && texto[n] != '\0') n++;
    std::memcpy(nombre, texto, n);
    nombre[n] = '\0';
}

C_InstrEf* C_Instrumento::DameEfecto(unsigned short indice) {
    if (indice >= kNumEnviosInstr) return nullptr;
    return &envios[indice];
}

C_Enveloppe* C_Instrumento::DameEnvelope(int tipoenv, int numero) {
    if (tipoenv < 0 || tipoenv >= ENV_TIPOS || numero < 0 || numero >= kEnvsPorTipo) return nullptr;
    return &envs[tipoenv][numero];
}

void C_Instrumento::PonSynth(CSynth* nuevo) {
    if (nuevo == synth) return;
    delete synth;
    synth = nuevo;
}

bool C_Instrumento::LoadSynth(const char* path, int rate) {
    // The old synth goes first: the mixing is stopped by the caller, and a failed load must not
    // leave the instrument playing a synth the user meant to replace.
    delete synth;
    // The path comes from a song or instrument file: only the trusted plug-in folders count.
    synth = ::LoadSynthGuardado(path, rate);
    tipo = synth ? 1 : 0;
    return synth == nullptr;
}

int C_Instrumento::EnvActual(int tipoenv) {
    if (tipoenv < 0 || tipoenv >= ENV_TIPOS) return 0;
    int c = actenv[tipoenv];
    if (c < 0 || c >= kEnvsPorTipo) c = 0;
    int elegido = c;
    for (int k = 0; k < kEnvsPorTipo; k++) {
        const int e = (c + k) % kEnvsPorTipo;
        if (envs[tipoenv][e].DameActivo()) {
            elegido = e;
            break;
        }
    }
    actenv[tipoenv] = (elegido + 1) % kEnvsPorTipo;
    return elegido;
}

void C_Instrumento::Revisar() {
    nombre[kMaxNombre - 1] = '\0';
    numsamples = std::clamp(numsamples, 0, kMaxSamplesInstrumento);
    for (C_Sample* s : samples)
        if (s) s->Revisar();
    for (auto& tipoenvs : envs)
        for (C_Enveloppe& e : tipoenvs) e.Revisar();
    if (fadeout > kMaxFadeOut) fadeout = kMaxFadeOut;

    // Everything below is used by the replayer, the mixer or the pages as an index or a count.
    for (uint8_t& m : mapa)
        if (m >= kMaxSamplesInstrumento) m = 0;
    for (int i = 0; i < kNumPatEfectos; i++)
        if (pateffects[i] < 0 || pateffects[i] >= kNumPatEfectos) pateffects[i] = i;
    for (int i = 0; i < kNumEnviosInstr; i++)
        if (envios[i].destino >= kNumEnviosInstr) envios[i].destino = static_cast<uint8_t>(i);

    if (filtro.tipo < 1 || filtro.tipo > kTiposFiltro) filtro.tipo = 1;
    // The filter's values feed the filter and its oscillator on every tick: a value out of its
    // range, or not a number, from a file would make the sound (and every later mix) NaN.
    auto Limita = [](float& v, float minimo, float maximo, float pordefecto) {
        if (std::isnan(v)) v = pordefecto;
        v = std::clamp(v, minimo, maximo);
    };
    Limita(filtro.cutoff, 0.0f, kCutoffMaximo, kCutoffDefecto);
    Limita(filtro.cutoffamp, 0.0f, filtro.cutoff, filtro.cutoff);
    Limita(filtro.oscfrec, kOscFrecMinima, kOscFrecMaxima, kOscFrecDefecto);
    Limita(filtro.q, 0.0f, 1.0f, kQDefecto);
    if (filtro.oscforma < 0 || filtro.oscforma > kFormasOscilador) filtro.oscforma = 0;
    if (filtro.qoscforma < 0 || filtro.qoscforma > kFormasOscilador) filtro.qoscforma = 0;

    for (int t = 0; t < ENV_TIPOS; t++) {
        if (actenv[t] < 0 || actenv[t] >= kEnvsPorTipo) actenv[t] = 0;
        if (editenv[t] < 0 || editenv[t] >= kEnvsPorTipo) editenv[t] = 0;
    }

    // Devices 0 to 127 are MIDI-out drivers; the synth slots behind 128 to 255 are reached
    // through the synth-as-device flag, never through this number.
    if (midi.device > kMaxDispositivoMidi) midi.device = 0;
    midi.canal = std::min<uint8_t>(midi.canal, 15);
    midi.synth = std::min<uint8_t>(midi.synth, 127);
    midi.velocidad = std::min<uint8_t>(midi.velocidad, 127);
    midi.pan = std::min<uint8_t>(midi.pan, 127);
    midi.banco = std::min<uint16_t>(midi.banco, C_InstrMIDI::kBancoMaximo);

    transpose = std::clamp(transpose, -kTransposeMaximo, kTransposeMaximo);
    tune = std::clamp(tune, -kTransposeMaximo, kTransposeMaximo);
    notedeath = std::clamp(notedeath, 0, 1);
    tipo = std::clamp(tipo, 0, 1);
    if (tipo == 1 && !synth) tipo = 0;
}

C_Instrumento* C_Instrumento::Duplicar() const {
    C_Instrumento* copia = new (std::nothrow) C_Instrumento;
    if (!copia) return nullptr;

    std::memcpy(copia->nombre, nombre, sizeof(nombre));
    copia->nombre[kMaxNombre - 1] = '\0';

    int ultimo = -1;
    for (int i = 0; i < kMaxSamplesInstrumento; i++) {
        if (!samples[i]) continue;
        ultimo = i;
        C_Sample* s = samples[i]->Duplicar();
        if (s) copia->PonSample(static_cast<unsigned short>(i), s, false);
    }
    // The writers and AnyadeSample go by the count: the copy must claim every slot it fills.
    copia->numsamples = std::clamp(std::max(numsamples, ultimo + 1), 0, kMaxSamplesInstrumento);

    std::memcpy(copia->mapa, mapa, sizeof(mapa));
    copia->fadeout = fadeout;
    std::memcpy(copia->pateffects, pateffects, sizeof(pateffects));
    for (int i = 0; i < kNumEnviosInstr; i++) {
        copia->envios[i].on = envios[i].on;
        copia->envios[i].nivel = envios[i].nivel;
    }

    C_InstrMIDI& m = copia->midi;
    m.on = midi.on;
    m.device = midi.device;
    m.synth = midi.synth;
    m.canal = midi.canal;
    m.programa = midi.programa;
    m.velocidad = midi.velocidad;
    m.pan = midi.pan;
    m.transpose = midi.transpose;
    m.banco = midi.banco;
    m.velocidadset = midi.velocidadset;
    m.panset = midi.panset;
    m.bancoset = midi.bancoset;
    std::memcpy(m.controladores, midi.controladores, sizeof(midi.controladores));

    copia->notedeath = notedeath;
    copia->filtro = filtro;
    copia->gain = gain;
    for (int t = 0; t < ENV_TIPOS; t++)
        for (int e = 0; e < kEnvsPorTipo; e++) envs[t][e].CopiaA(&copia->envs[t][e]);
    return copia;
}
