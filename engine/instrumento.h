// Envelopes and instruments: samples with a note map, envelopes, filter, sends, MIDI settings.
#pragma once

#include <cstdint>

#include "engine/sample.h"

class CSynth;

constexpr int kMaxSamplesInstrumento = 16;
constexpr int kMaxPuntosEnv = 12;
constexpr int kEnvsPorTipo = 8;
constexpr int kEnvXMaximo = 420;
constexpr int kEnvYMaximo = 64;
constexpr int kMaxFadeOut = 4095;
constexpr int kNumPatEfectos = 20;
constexpr int kNumEnviosInstr = 16;
constexpr int kNumControladoresMIDI = 16;
constexpr int kNumSubGrupos = 4;
constexpr int kNumNotasMapa = 128;
constexpr int kTiposFiltro = 8;     // channel filter kinds 1..8
constexpr int kFormasOscilador = 5; // oscillator shapes 1..5, 0 = none
constexpr int kTransposeMaximo = 64;

enum TipoEnvelope { ENV_VOLUMEN = 0, ENV_PAN = 1, ENV_CUTOFF = 2, ENV_Q = 3, ENV_TIPOS = 4 };

struct PuntoEnv {
    uint16_t x = 0;
    uint16_t y = 0;
    void CopiaA(PuntoEnv* destino) const { *destino = *this; }
};

class C_Enveloppe {
public:
    C_Enveloppe();

    void PonActivo(uint8_t v) { activo = v; }
    uint8_t DameActivo() const { return activo; }
    void PonNumPuntos(uint8_t v) { numpuntos = v; }
    uint8_t DameNumPuntos() const { return numpuntos; }
    // Index outside 0..11 is ignored / answers null.
    void PonPunto(int indice, uint16_t x, uint16_t y);
    PuntoEnv* DamePunto(int indice);
    const PuntoEnv* DamePunto(int indice) const;
    void PonSustainActivo(uint8_t v) { sustainon = v; }
    uint8_t DameSustainActivo() const { return sustainon; }
    void PonPuntoSustain(uint8_t v) { sustain = v; }
    uint8_t DamePuntoSustain() const { return sustain; }
    void PonLoopActivo(uint8_t v) { loopon = v; }
    uint8_t DameLoopActivo() const { return loopon; }
    void PonPuntoIniLoop(uint8_t v) { loopini = v; }
    uint8_t DamePuntoIniLoop() const { return loopini; }
    void PonPuntoFinLoop(uint8_t v) { loopfin = v; }
    uint8_t DamePuntoFinLoop() const { return loopfin; }

    void AnyadePunto(int indice);
    void BorraPunto(int indice);
    void Revisar();
    void CopiaA(C_Enveloppe* destino) const { *destino = *this; }

private:
    PuntoEnv puntos[kMaxPuntosEnv];
    uint8_t activo = 0;
    uint8_t numpuntos = 5;
    uint8_t sustainon = 0;
    uint8_t sustain = 0;
    uint8_t loopon = 0;
    uint8_t loopini = 0;
    uint8_t loopfin = 0;
};

class C_InstrEf {
public:
    uint8_t on = 0;
    float nivel = 1.0f;
    uint8_t destino = 0;  // effect slot the send feeds
};

class C_InstrMIDI {
public:
    C_InstrMIDI();
    uint8_t on = 0;
    uint8_t device = 0;
    uint8_t synth = 0;
    uint8_t canal = 0;
    uint8_t programa = 0;
    uint8_t velocidad = 127;
    uint8_t pan = 0;
    int8_t transpose = 0;
    uint16_t banco = 0;
    uint8_t velocidadset = 0;
    uint8_t panset = 0;
    uint8_t bancoset = 0;
    uint8_t controladores[kNumControladoresMIDI];

    static constexpr uint8_t kSinControlador = 255;
    static constexpr uint16_t kBancoMaximo = 16383;
};

class C_FiltroIns {
public:
    C_FiltroIns() { Reset(); }
    void Reset();

    uint8_t on;
    float cutoff;
    float cutoffamp;
    int oscforma;
    float oscfrec;
    float q;
    float qamp;
    int qoscforma;
    float qoscfrec;
    int tipo;  // channel filter kind 1..8
    float oscpos;
    float qoscpos;
};

class C_Instrumento {
public:
    C_Instrumento();
    ~C_Instrumento();
    C_Instrumento(const C_Instrumento&) = delete;
    C_Instrumento& operator=(const C_Instrumento&) = delete;

    // Puts the sample in the slot named by the sample count. Ownership always passes: with all
    // 16 slots used the sample is freed and false returned. A sample already in that slot is freed.
    bool AnyadeSample(C_Sample* sample);
    // Returns the sample that was in the slot (now the caller's). Slot outside 0..15: nothing
    // changes, the given sample stays the caller's and null is returned.
    C_Sample* PonSample(unsigned short slot, C_Sample* sample, bool keep);
    C_Sample* DameSample(int slot);
    const C_Sample* DameSample(int slot) const;
    int DameNumSamples() const { return numsamples; }
    void PonNumSamples(int n) { numsamples = n; }

    void PonSampleNum(uint8_t nota, uint8_t slot);
    // Sample slot of a note; 0 for notes outside 0..127.
    uint8_t DameSampleNum(int nota) const;
    void PonPatEffect(int indice, int valor);
    int DamePatEffect(int indice) const;
    void PonFadeOut(int v) { fadeout = static_cast<uint16_t>(v); }
    uint16_t DameFadeOut() const { return fadeout; }
    void PonNombre(const char* texto);
    const char* DameNombre() const { return nombre; }
    C_InstrMIDI* DameMIDI() { return &midi; }
    void PonWaveOutOn(uint8_t v) { waveout = v; }
    uint8_t DameWaveOutOn() const { return waveout; }
    void PonMuted(uint8_t v) { muted = v; }
    uint8_t DameMuted() const { return muted; }
    // Send by index; null outside 0..15.
    C_InstrEf* DameEfecto(unsigned short indice);
    void SetNoteDeath(int v) { notedeath = v; }
    int GetNoteDeath() const { return notedeath; }
    CSynth* GetSynth() { return synth; }
    // Takes ownership of the synth; the one held before is freed.
    void PonSynth(CSynth* nuevo);
    int DameTipo() const { return tipo; }
    void PonTipo(int v) { tipo = v; }

    // Envelope by kind and number; null when either is out of range.
    C_Enveloppe* DameEnvelope(int tipoenv, int numero);
    C_FiltroIns* DameFiltro() { return &filtro; }

    // Replaces the synth with one made from the library path; true when none could be made.
    bool LoadSynth(const char* path, int rate);

    int DameVolEnvActual() { return EnvActual(ENV_VOLUMEN); }
    int DamePanEnvActual() { return EnvActual(ENV_PAN); }
    int DameCutOffEnvActual() { return EnvActual(ENV_CUTOFF); }
    int DameQEnvActual() { return EnvActual(ENV_Q); }

    void Revisar();
    C_Instrumento* Duplicar() const;

    // Fields the pages, the replayer and the file formats read and write directly.
    uint8_t mapa[kNumNotasMapa] = {};
    int pateffects[kNumPatEfectos];
    C_InstrEf envios[kNumEnviosInstr];
    C_InstrMIDI midi;
    uint8_t subgrupos[kNumSubGrupos] = {};
    int actenv[ENV_TIPOS] = {};
    float balance = 0.5f;
    int transpose = 0;
    int tune = 0;
    uint8_t synthdevice = 0;
    C_FiltroIns filtro;
    float gain = 1.0f;
    int editenv[ENV_TIPOS] = {};

    static constexpr int kMaxNombre = 256;

private:
    int EnvActual(int tipoenv);

    char nombre[kMaxNombre] = {};
    int numsamples = 0;
    C_Sample* samples[kMaxSamplesInstrumento] = {};
    CSynth* synth = nullptr;
    C_Enveloppe envs[ENV_TIPOS][kEnvsPorTipo];
    uint16_t fadeout = 0;
    uint8_t muted = 0;
    uint8_t waveout = 1;
    int notedeath = 0;
    int tipo = 0;
};
