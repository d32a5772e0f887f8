// The replayer: owns the active song and the mixer, walks the order list row by row and tick by
// tick, and offers the transport, the position, the loaders and the mixing guard.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/cancion.h"
#include "engine/mixer.h"
#include "engine/patron.h"

class IExitEmergency;
struct TLoaderModsError;

// Command state of one pattern channel; cleared by Play.
struct TCanalEfectos {
    uint16_t efecto = 0;          // running effect word: id x 256 + parameter
    uint16_t notaarpegio = 0;
    int8_t finearpegio = 0;       // the voice's finetune that goes with notaarpegio
    uint16_t efvolumen = 0;       // running volume-column word
    uint16_t notaretrasada = 0;
    uint16_t instrretrasado = 0;
    uint16_t volretrasado = 0;
    int loopcontador = -1;
    uint8_t looplinea = 0;
    int memoffset = 0;
    int memvolslide = 0;
    int memportaup = 0;
    int memportadown = 0;
    int memportavel = 0;
    int portaobjetivo = -1;
    int memvibrato = 0;
    float vibratobase = 0.0f;
    uint8_t vibratopos = 0;
    uint8_t vibratomitad = 0;
    int memtremolo = 0;
    uint8_t tremolopos = 0;
    uint8_t tremolomitad = 0;
    uint8_t tremolobase = 0;
};

// A preview note queued by the user interface for the next tick.
struct TNotaEspera {
    int instrumento = 0;  // 0-based
    int nota = 0;
    int voz = 0;
    uint8_t velocidad = 255;  // 255 = the sample's own volume
};

// Hook called when the order list runs past its last entry.
class IFinOrden {
public:
    virtual void FinOrden() = 0;

protected:
    ~IFinOrden() = default;
};

class C_SndPlayer {
public:
    static constexpr int kMaxEspera = 32;

    C_SndPlayer();
    ~C_SndPlayer();
    C_SndPlayer(const C_SndPlayer&) = delete;
    C_SndPlayer& operator=(const C_SndPlayer&) = delete;

    // Life cycle.
    int Init(void* ventana, int kind, char device, IExitEmergency* exit, uint32_t rate);
    void UnInit();

    // Song hand-over.
    void ActivaCancion(C_Cancion* cancion);
    C_Cancion* DameCancionActiva() { return cancion; }

    // Transport.
    void Play(uint8_t flags);
    void Stop(bool seguir, int hard);
    // The song's channel count, changed under the engine lock; voices of channels that go away
    // are stopped.
    void PonNumCanales(int n);
    uint8_t DamePlay() const { return playing.load(std::memory_order_acquire); }
    uint8_t DamePlayPatron() const { return patternloop; }
    uint32_t DameTimeInitPlay() const { return tiempoinicio; }
    int DameWarning() const { return mixer.DameWarning(); }
    void PonBloquearEndSong(bool on);
    void Panic();
    int GetNumDev() const { return device; }
    int GetMixerMode() const { return modo; }
    void PonFinOrden(IFinOrden* oyente) { finorden = oyente; }

    // Position.
    C_Patron* DamePatronActual();
    unsigned short DameLineaActual() const { return static_cast<unsigned short>(linea); }
    void PonLineaActual(unsigned short l);
    int DameNumPatronActual() const { return numpatron; }
    int DamePosActualOrdenPats() const { return posorden; }
    void PonPosActualOrdenPats(unsigned short pos);
    void DamePatronYLineaActual(C_Patron*& patron, unsigned short& linea, int& numpatron, int& posorden);
    int DameTamOrdenPatrones();
    void PonTamOrdenPatrones(unsigned short tam);
    void PonOrdenPatrones(unsigned short pos, unsigned short patron);
    int DameNumPatron(unsigned short pos);
    int DameRestart();
    void PonRestart(unsigned short pos);
    void PonPatronOrden(int pos);
    bool PasaPatronOrdenSiguiente();
    void PasaPatronOrdenSiguienteNoRestart();
    void PasaPatronOrdenAnterior();
    void PasaPatronSiguiente();
    void PasaPatronAnterior();
    int8_t DameTick() const { return tick; }

    // Timing and rate.
    void PonBPM(unsigned short bpm);
    void PonTempo(unsigned char tempo);
    void SetSampleRate(int rate);
    void CalculaBytesTick(int bpm, int speed);

    // Mixing guard: with false, no mixing pass runs once it returns.
    void SetMixerEngine(bool on);

    // Loading and saving through the format readers and writers (loaders live for one call).
    // A song comes back repaired (the caller takes it); null when no reader knows the file or
    // the one that does fails. Why, when a record is given, is added to it.
    C_Cancion* LoadSong(const char* path, bool& newChunks, TLoaderModsError* err);
    // A sample from a WAV, IFF or raw file; with tune, a WAV's rate sets its relative note and
    // finetune so that it plays at its own pitch on note 48.
    C_Sample* LoadSample(const char* path, bool tune, TLoaderModsError* err = nullptr);
    // A native instrument file, or else an XI file; repaired.
    C_Instrumento* LoadInstrument(const char* path, TLoaderModsError* err = nullptr);
    // The active song through C_SaverMods::Save (format numbers there); 0 success, 1 failure.
    int SaveSong(const char* path, unsigned char format, void* data);

    // One tick (mixing thread); true when the song ended.
    bool HazTick();
    bool SigLinea();
    bool PlayLinea();
    void ActualizaEfectos(char tick);
    void ActualizaEfColEfectos(char tick);
    void ActualizaEfColVolumen();

    // Notes, envelopes, previews, mute and solo.
    bool PlayNotaLinea(int ch, uint8_t nota, uint8_t instrumento, uint32_t ahora, uint8_t volumen, bool restart);
    void PlayInsNota(int instrumento, uint8_t nota, uint32_t offset, uint8_t volumen, int voz, unsigned short pan, uint32_t ahora);
    // The MIDI half of a note: when the instrument (0-based) has its MIDI output on, sends the note
    // to its device for voice voz; nothing otherwise. PlayInsNota calls it before the sample part.
    void EnviaNotaMIDI(int instrumento, uint8_t nota, uint8_t volumen, int voz, uint32_t ahora);
    void PonEnveloppe(C_Enveloppe* vol, C_Enveloppe* pan, C_Enveloppe* cutoff, C_Enveloppe* q, int voz, uint8_t panbase, float cut, float qv);
    void ActualizaEnvolvente(TEstadoEnv* estado, C_CanalMixer* voz);
    void ActualizaEnv(C_CanalMixer* voz);
    void ActualizaEnvVol(C_CanalMixer* voz);
    void ActualizaEnvPan(C_CanalMixer* voz);
    void ActualizaEnvCutoff(C_CanalMixer* voz);
    void ActualizaEnvQ(C_CanalMixer* voz);
    void ActualizaEnveloppes();
    // Queue a preview note for the next tick and answer its voice, or -1 when nothing was queued
    // (the queue already holds kMaxEspera notes, or the voice is outside 0..63): a caller must
    // not later release a voice it was never given.
    int PlayInsEspera(uint8_t nota, uint8_t instrumento, uint8_t velocidad);
    int PlayInsEsperaInChannel(uint8_t nota, uint8_t instrumento, int voz, uint8_t velocidad);
    void PlayInstrumentosTeclado();
    void CortaNota(int voz, uint32_t ahora);
    void CortaNota2(int voz, uint32_t ahora);
    void StopCanal(int voz);
    void StopCanal(C_CanalMixer* voz);
    bool DameCanalMute(int ch) { return mixer.DimeCanalMute(ch); }
    void PonCanalMute(int ch, bool on) { mixer.PonCanalMute(ch, on); }
    bool DameCanalActivo(int ch) { return mixer.DimeCanalActivo(ch); }
    void PonCanalActivo(int ch, bool on) { mixer.PonCanalActivo(ch, on); }
    void MutedCanalesID(unsigned short instrumento, bool on);
    void DejaSoloCanalesID(unsigned short instrumento);
    void QuitaMutedTodosCanales();
    uint8_t DameNotaCanal(int ch) { return mixer.DameNotaCanal(ch); }
    uint8_t DameInstrCanal(int ch) { return mixer.DameInstrCanal(ch); }
    uint8_t DameInstr2Canal(int ch) { return mixer.DameInstr2Canal(ch); }
    uint8_t DameTeclaPulsadaCanal(int ch) { return mixer.DameTeclaPulsada(ch); }
    uint32_t DamePosSampleCanal(int ch) { return mixer.DamePosSampleCanal(ch); }

    // Device and output queries.
    void GrabaInfo() { mixer.GrabaInfo(); }
    const char* DameNombreDevice() { return mixer.DameNombreDevice(); }
    const char* DameNombreDeviceMIDIOut(uint8_t d) { return mixer.DameNombreDeviceMIDIOut(d); }
    const char* DameNombreDeviceMIDIIn(uint8_t d) { return mixer.DameNombreDeviceMIDIIn(d); }
    float DameVolumen() { return mixer.DameVolumen(); }
    void PonVolumen(float v) { mixer.PonVolumen(v); }
    float DameAmplificacion() const { return mixer.DameAmplificacion(); }
    void PonAmplificacion(float v);
    void Actualiza() { mixer.Actualiza(); }

    C_Mixer* DameMixer() { return &mixer; }
    // Command state of a pattern channel; null outside 0..63.
    TCanalEfectos* DameCanalEfectos(int ch);

    // Called on the mixing thread for every preview note as the tick starts it (tests count them).
    using GanchoEspera = void (*)(const TNotaEspera& nota, void* dato);
    void PonGanchoEspera(GanchoEspera gancho, void* dato) {
        ganchoespera = gancho;
        ganchodato = dato;
    }

private:
    void ReleePatron();  // pattern number = order entry at the order position
    // Order position + 1, or the restart position past the end (true then); avisar calls the
    // end-of-order listener first.
    bool AvanzaOrden(bool avisar);
    int RestartValido();  // the restart position, or 0 when it lies outside the order list
    // Queues one preview note; false and nothing queued when the queue is full.
    bool EncolaEspera(const TNotaEspera& nota);
    C_Patron* PatronONulo(int numero);
    int LineasDe(int numero);
    void AplicaVolumen(int ch);
    void AplicaVolumen(C_CanalMixer* voz);
    void PanConEnvolvente(int ch, uint8_t p);
    void HacerVolSlide(int ch, int param);
    void HacerVibrato(int ch);
    void HacerTremolo(int ch);
    void HacerPortaToNote(int ch);
    // Plays note (which includes the relative note) with the finetune the arpeggio started with.
    void NotaArpegio(int ch, int nota);
    // Cell volume of channel ch = v clamped to 0..128, then applied.
    void PonVolCelda(int ch, int v);
    void HazTickEspera();
    float CutOffNota(class C_FiltroIns* filtro);
    // Envelope volume x fade-out x cell volume / 2^22, each factor held to its range first.
    static uint8_t VolumenVoz(const C_CanalMixer* voz);
    // Base pan moved by a pan-envelope level (32 = centre), held to 0..255.
    static uint8_t PanEnvolvente(int base, int valor);

    uint32_t tiempoinicio = 0;
    void* ventana = nullptr;
    C_Cancion* cancion = nullptr;
    int8_t tick = 0;
    IExitEmergency* exitemergency = nullptr;
    int numpatron = 0;
    int linea = 0;
    int posorden = 0;
    uint8_t patterndelay = 0;
    IFinOrden* finorden = nullptr;
    // Read by the user interface between passes, written under the engine lock.
    std::atomic<uint8_t> playing{0};
    int device = 0;
    int modo = 0;
    uint8_t patternloop = 0;
    uint16_t lineabreak = 0;
    uint8_t flagloop = 0;
    uint8_t flagsalto = 0;
    uint8_t flagbreak = 0;
    uint8_t linealoop = 0;
    uint8_t posicionsalto = 0;
    uint8_t pasolinea = 0;
    C_Patron* patronactual = nullptr;
    TCanalEfectos canalesef[kNumVoces];

    // Preview notes: one producer (the user interface) and one consumer (the tick).
    TNotaEspera espera[kMaxEspera + 1];
    std::atomic<int> esperalectura{0};
    std::atomic<int> esperaescritura{0};
    GanchoEspera ganchoespera = nullptr;
    void* ganchodato = nullptr;

    uint8_t bloquearfin = 0;
    uint8_t bloqueado = 0;
    C_Patron patronvacio;
    C_Mixer mixer;
};

extern C_SndPlayer* m_pSndPlayer;
bool HazTick();
