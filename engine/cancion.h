// The song: order list, patterns, instruments, comments, effect and synth plug-ins, effect
// routing and the mixer's sub-groups.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/instrumento.h"
#include "engine/patron.h"

class CEffect;
class CSynth;

constexpr int kMaxPatrones = 256;
constexpr int kMaxOrdenes = 256;
constexpr int kMaxInstrumentos = 128;
constexpr int kMaxSynths = 128;
constexpr int kNumEfectos = 10;
constexpr int kNumEfectosEnvio = 8;  // slots 0..7 take sends and routes; 8 and 9 are master inserts
constexpr int kNumRutas = 4;
constexpr int kMinCanales = 2;
constexpr int kMaxCanales = 64;
constexpr int kMinBPM = 32;
constexpr int kMaxBPM = 255;
constexpr int kMaxTempo = 31;

struct C_RutaEfecto {
    int destino[kNumRutas];
    float nivel[kNumRutas];
    uint8_t on[kNumRutas];
};

struct C_SubGrupo {
    uint8_t on = 0;
    float gain = 1.0f;
    uint8_t envioon[kNumRutas] = {};
    float envionivel[kNumRutas] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t enviodestino[kNumRutas] = {0, 1, 2, 3};
    float balance = 0.5f;
};

class C_Cancion {
public:
    C_Cancion();
    // Frees patterns, instruments, comments, effect names, and the synths and effects the song
    // still holds (effects get UnInit first).
    ~C_Cancion();
    C_Cancion(const C_Cancion&) = delete;
    C_Cancion& operator=(const C_Cancion&) = delete;

    const char* DameNombre() const { return nombre; }
    void PonNombre(const char* texto);
    int DameBPM() const { return bpm; }
    void PonBPM(int v) { bpm = v; }
    int DameTempo() const { return tempo; }
    void PonTempo(int v) { tempo = v; }
    int DameRestart() const { return restart; }
    void PonRestart(int v) { restart = v; }
    int DameTamOrdenPatrones() const { return tamorden; }
    void PonTamOrdenPatrones(int v) { tamorden = v; }
    // Order entries; positions outside 0..255 answer 0 / are ignored.
    int DameOrdenPatrones(int pos) const;
    int DameNumPatron(unsigned short pos) const { return DameOrdenPatrones(pos); }
    void PonOrdenPatrones(unsigned short pos, unsigned short patron);
    void PonListaOrdenPatrones(const uint8_t* lista);
    const uint8_t* DameListaOrdenPatrones() const { return orden; }

    int DameNumCanales() const { return numcanales; }
    void PonNumCanales(int n);

    int DameNumPatrones() const { return numpatrones; }
    // Slot outside 0..255 answers null.
    C_Patron* DamePatron(int slot);
    // Ownership always passes; past 256 patterns the pattern is freed and false returned.
    bool AnyadePatron(C_Patron* patron);
    void SetNumPatterns(int n);
    // Slot outside 0..255: the pattern is freed and nothing else changes.
    void SetPattern(int slot, C_Patron* patron);

    int DameNumInstrumentos() const { return numinstrumentos; }
    C_Instrumento* DameInstrumento(int slot);
    bool AnyadeInstrumento(C_Instrumento* instrumento);
    void PonInstrumento(unsigned short slot, C_Instrumento* instrumento);
    void CambiaInstrumento(unsigned short a, unsigned short b);
    void CambiaSamples(unsigned short insa, unsigned short sama, unsigned short insb, unsigned short samb);
    int GetNumInstruments() const;
    int GetNumSamples() const;

    const char* DameComments() const { return comments; }
    // Takes the text (allocated with new[]).
    void PonComments(char* texto);

    const char* GetFXName(int slot) const;
    void SetFXName(int slot, const char* name);
    CEffect* DameEfecto(int slot) const;
    // Stores an effect that came with a loaded song; the one it replaces is released.
    void PonEfecto(int slot, CEffect* efecto);
    // Hands the effect to the caller and empties the slot.
    CEffect* QuitaEfecto(int slot);
    CEffect** DameEfectosVivos() const { return efectosvivos; }
    void PonEfectosVivos(CEffect** slots) { efectosvivos = slots; }

    float DameAmplificacion() const { return amplificacion; }
    void PonAmplificacion(float v) { amplificacion = v; }

    CSynth* DameSynth(int slot) const;
    void PonSynth(unsigned short slot, CSynth* synth);

    C_RutaEfecto* DameRuta(int efecto);
    C_SubGrupo* DameSubGrupo(int grupo);

    const char* DameGfxEffectDLLName() const { return gfxeffect; }
    void SetGfxEffectDLLName(const char* name);

    void SetSampleTypeToClone(int instrumento, int sample);
    void SetSampleClonedWith(uint8_t instrumento, uint8_t sample, uint8_t fuenteins, uint8_t fuentesample);

    void Revisar();

    static constexpr int kMaxNombre = 256;

private:
    C_Sample* DameSampleDe(int instrumento, int sample);
    // Keeps the source numbers that clones store in step with swapped slots. sample -1 swaps
    // whole instruments a and b; otherwise the single slots (a, sample) and (b, sampleb).
    void RenombraClones(int a, int sample, int b, int sampleb);

    char nombre[kMaxNombre] = {};
    int bpm = 125;
    int tempo = 6;
    int restart = 0;
    int tamorden = 0;
    uint8_t orden[kMaxOrdenes] = {};
    int numcanales = 0;
    int numpatrones = 0;
    // The mixing thread looks patterns and instruments up while the user interface may fill an
    // empty slot: a new object is published with a release store and read with an acquire load,
    // so the mixer never sees it half built. Replacing or freeing a slot's object still needs
    // the engine stopped or locked.
    std::atomic<C_Patron*> patrones[kMaxPatrones] = {};
    int numinstrumentos = 0;
    std::atomic<C_Instrumento*> instrumentos[kMaxInstrumentos] = {};
    char* comments = nullptr;
    char* fxnames[kNumEfectos] = {};
    CEffect** efectosvivos = nullptr;
    CEffect* efectos[kNumEfectos] = {};
    float amplificacion = 1.0f;
    CSynth* synths[kMaxSynths] = {};
    C_RutaEfecto rutas[kNumEfectosEnvio];
    C_SubGrupo subgrupos[kNumSubGrupos];
    char gfxeffect[256] = {};
};
