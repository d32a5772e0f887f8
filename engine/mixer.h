// The mixer: 64 channel voices and 64 virtual voices, the ten effect slots, the sound output
// driver, the MIDI drivers and the CPU meter, and the timer-driven render pass that feeds the
// driver. One block is mixed by Mezcla; the replayer's tick runs between the chunks of a block.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/midicallbacks.h"
#include "platform/sound.h"

class C_FiltroCanal;
class CEffect;
class CSynth;
class C_DrvMIDIOut;
class CDrvMidiIn;
class CCPUScan;
class IExitEmergency;
class C_Enveloppe;
class C_Cancion;

constexpr int kNumVoces = 64;
constexpr int kNumVocesVirtuales = 64;
constexpr int kMaxFramesBloque = 1024;
constexpr int kTamBus = 4096;          // floats of every bus and voice buffer
// Distance between two voices' buffers: a cache line more than a bus, so that the same frame of
// every voice does not fall into the same cache set when a pass reads all voices side by side.
constexpr int kPasoVoz = kTamBus + 16;
constexpr int kBitsFraccion = 18;      // fixed-point step and position fraction
constexpr int kPasosRampa = 128;       // volume and pan changes are spread over this many samples
constexpr int kMuestrasRampaSalida = 256;
constexpr int kNumBancoFiltros = 9;    // neutral filter plus the eight kinds
constexpr int kNumEnviosVoz = 8;
constexpr int kNumDriversMIDI = 256;
constexpr int kNumEstadosMIDI = 4096;  // MIDI channel + 16 x device
constexpr float kPeriodoMaximo = 7680.0f;

enum InterpolacionMezcla { INTERPOLACION_NINGUNA = 1, INTERPOLACION_LINEAL = 2, INTERPOLACION_CUBICA = 3 };

// One run-time envelope of a voice (volume, pan, cut-off or Q).
struct TEstadoEnv {
    C_Enveloppe* env = nullptr;
    uint8_t on = 0;
    float pos = 0.0f;  // ticks
    int base = 0;      // the pan envelope keeps the voice's base pan here
    int valor = 0;     // the envelope's level at the position
};

// Per-note modulation of the filter cut-off.
struct TModulacion {
    uint8_t on = 0;
    float cantidad = 0.0f;
    float velocidad = 0.0f;
    int fase = 0;
};

// What the mixer last sent to one (device, MIDI channel); 0xFFFF = nothing yet.
struct TEstadoMIDI {
    uint16_t programa = 0xFFFF;
    uint16_t banco = 0xFFFF;
    uint16_t volumen = 0xFFFF;
    uint16_t balance = 0xFFFF;
};

// The MIDI note sounding on one pattern channel. It belongs to the channel, not to the voice
// object: a new sample note swaps the voice object out to a virtual voice, and the note-off must
// still find the MIDI note that the channel started.
struct TNotaMIDI {
    TNotaMIDI();
    uint8_t sonando = 0;
    uint8_t canal = 0;
    uint8_t nota = 0;
    uint8_t velocidad = 0;
    uint8_t device = 0;
    uint8_t controladores[16];  // the instrument's controller per effect 0..15, 255 = none
};

class C_CanalMixer {
public:
    C_CanalMixer();
    ~C_CanalMixer();
    C_CanalMixer(const C_CanalMixer&) = delete;
    C_CanalMixer& operator=(const C_CanalMixer&) = delete;

    // Sample pointers; fractions of a frame are kept in fraccion.
    float* inicio = nullptr;
    float* pos = nullptr;
    float* fin = nullptr;
    float* loopini = nullptr;
    float* loopfin = nullptr;
    float volumen = 128.0f;  // 0..128
    uint8_t pan = 128;       // 0 left, 128 centre, 255 right
    uint8_t activo = 0;
    uint32_t paso = 65536;   // 262144 = one frame per output frame
    uint32_t fraccion = 0;
    uint32_t frecuencia = 0;
    uint8_t tipoloop = 0;
    uint8_t canales = 1;
    uint8_t direccion = 0;   // 1 = moving backwards in a ping-pong loop
    uint32_t mascaraenvios = 0;
    uint8_t mascarasubgrupos = 0;
    float gainizq = 128.0f;
    float gainder = 128.0f;
    uint8_t mute = 0;
    uint8_t muteinstr = 0;
    // MIDI note sounding on this voice.
    uint8_t midisonando = 0;
    uint8_t midicanal = 0;
    uint8_t midinota = 0;
    uint8_t midivelocidad = 0;
    uint8_t mididevice = 0;
    uint8_t controladores[16];
    int8_t relnota = 0;
    uint8_t instrumento = 255;
    uint8_t instrumentomute = 255;
    uint8_t teclapulsada = 0;
    float gain1 = 1.0f;
    float gain2 = 1.0f;
    uint8_t waveout = 0;
    float nivelesenvio[kNumEnviosVoz] = {};
    C_FiltroCanal* filtroizq = nullptr;
    C_FiltroCanal* filtroder = nullptr;
    C_FiltroCanal* bancoizq[kNumBancoFiltros] = {};
    C_FiltroCanal* bancoder[kNumBancoFiltros] = {};
    uint8_t filtroon = 0;
    float cutoff = 0.0f;
    float q = 0.95f;
    TModulacion mod[2];
    int rampasalida = 0;
    float rampasalidaizq = 0.0f;
    float rampasalidader = 0.0f;
    float objgainizq = 0.0f;
    float objgainder = 0.0f;
    float objvolumen = 0.0f;
    float objpan = 128.0f;
    uint8_t pasosrampa = 0;
    float rampaizq = 0.0f;
    float rampader = 0.0f;
    int nota = 0;            // including the relative note
    int8_t finetune = 0;
    int8_t finetunesample = 0;
    double periodo = 0.0;
    int estado = 1;
    int notedeath = 0;
    // Run-time envelopes (volume, pan, cut-off, Q), fade-out and volumes.
    TEstadoEnv envs[4];
    int fadeoutvol = 65536;
    uint16_t fadeoutvel = 0;
    uint8_t keyoff = 0;
    int volcelda = 0;
    int volenv = 64;
};

// Timer callback object: one render pass per call.
class CActualizaMixer : public ITimer::ICallback {
public:
    void Call() override;
};

class C_Mixer {
public:
    C_Mixer();
    ~C_Mixer();
    C_Mixer(const C_Mixer&) = delete;
    C_Mixer& operator=(const C_Mixer&) = delete;

    // Start and stop.
    int Init(int kind, char device, void* ventana, void (*funcion)(), IExitEmergency* exit, uint32_t rate);
    void UnInit();
    int SetTimer(bool on);
    int TimerOn();
    int TimerOff();
    void BorraBufferMezcla();

    // Driver pass-throughs.
    void SetHz(int rate);
    int DameHz() const { return rate; }
    uint32_t CogePosActualBuffDrvSnd();
    ITimer* GetTimer();
    void MandaBuffer(float* mezcla, int frames);
    uint32_t DameTamBytesBuffer();
    void SetDelayBytesMix(uint32_t bytes);
    uint32_t GetDelayBytesMix();
    void SetDelayMs(uint32_t ms);
    uint32_t GetDelayMs();
    float DameVolumen();
    void PonVolumen(float v);
    const char* DameNombreDevice();
    void GrabaInfo();
    C_DriverSnd* DameDriver() { return driver; }

    // Effect slots and synths.
    void SetEffect(int slot, CEffect* efecto);
    CEffect* GetEffect(int slot) const;
    CEffect** DameEfectos() { return efectos; }
    void TempInitSynth(CSynth* synth);
    void CalculaBytesTick(int bpm, int speed);
    // Samples per tick = rate x 2.5 / BPM.
    void PonSamplesTick(float v) { samplestick = v; }
    float DameSamplesTick() const { return samplestick; }
    float DameSamplesMezcladosTick() const { return mezcladostick; }

    // Voices.
    void PonNumCanales(int n);
    void PonNumCanalesVirtuales(int n);
    C_CanalMixer* DameCanal(int ch);
    C_CanalMixer* DameCanalVirtual(int ch);
    void PlayCanal(int ch, float* inicio, float* fin, float* loopfin, float* loopini, float volumen,
                   uint8_t tipoloop, uint8_t canales, uint8_t instrumento, uint32_t mascaraenvios,
                   int nota, float gain1, float gain2, uint8_t waveout, const float* nivelesenvio,
                   uint8_t filtroon, float cutoff, float q, int tipofiltro, const TModulacion* mod1,
                   const TModulacion* mod2, int notaefectiva, int8_t finetune, int notedeath,
                   uint8_t mascarasubgrupos);
    void ActivaCanal(int ch);
    void MandaCanalAVirtual(int ch);
    void StopCanal(int ch);
    void StopCanal(C_CanalMixer* voz);
    void StopCanalVirtual(int ch);
    void ResetCanal(int ch);
    void ResetCanal(C_CanalMixer* voz);
    void ResetVirtualCanal(int ch);
    void StopTodo();
    bool DimeCanalActivo(int ch);
    void PonCanalActivo(int ch, bool on);
    void PonCanalActivoSiNoFin(int ch, bool on);
    bool DimeCanalMute(int ch);
    void PonCanalMute(int ch, bool on);
    void VolCanal(int ch, uint8_t v);
    void VolCanal(C_CanalMixer* voz, uint8_t v);
    void VolCanalRamp(int ch, uint8_t v);
    void VolCanalRamp(C_CanalMixer* voz, uint8_t v);
    void VolCanalInstant(int ch, uint8_t v);
    void PanCanal(int ch, uint8_t p);
    void PanCanal(C_CanalMixer* voz, uint8_t p);
    uint8_t DameVolCanal(int ch);
    void CutOffCanal(int ch, float v);
    void QCanal(int ch, float v);
    float DameCutOffCanal(int ch);
    float DameQCanal(int ch);
    void OffsetCanal(int ch, uint32_t frames);
    void PonNotaCanal(int ch, uint8_t nota, uint8_t instrumento);
    uint8_t DameNotaCanal(int ch);
    int DameNotaFreqCanal(int ch);
    uint8_t DameInstrCanal(int ch);
    uint8_t DameInstr2Canal(int ch);
    uint8_t DameTeclaPulsada(int ch);
    int DameNumCanalesActivos();
    int DameNumCanalesVirtualesActivos();
    // Read position of voice ch within its sample, in values; 0 when idle.
    uint32_t DamePosSampleCanal(int ch);

    // Pitch.
    float DamePeriodoCanalSiFueseNota(int ch, uint8_t nota);
    float DamePeriodoCanal(int ch);
    void PonPeriodoCanal(int ch, float periodo);
    void AumentaFreq(int ch, float d);
    void DecrementaFreq(int ch, float d);
    void PonNotaFreqCanal(int ch, uint8_t nota);
    // Frequency and step of a period at the mixer's rate (the voice's fields are not touched).
    static uint32_t FrecuenciaDePeriodo(float periodo);
    uint32_t PasoDeFrecuencia(uint32_t frecuencia) const;

    // Per-tick preparation.
    void PreCalculoVolPanCanal(C_CanalMixer* voz);
    void PreCalculoNEWVolPanCanal(C_CanalMixer* voz);
    void PreCalculoCanal(C_CanalMixer* voz);
    void PreCalculos();

    // Interpolation, master.
    void SetInterpolation(int modo) { interpolacion = modo; }
    int GetInterpolation() const { return interpolacion; }
    float DameAmplificacion() const { return amplificacion; }
    void PonAmplificacion(float v) { amplificacion = v; }
    int DameWarning() const { return warning; }
    int DameMascaraEfectos() const { return mascaraefectos; }
    int DameMascaraSubGrupos() const { return mascarasubgrupos; }
    float* DameBusEfecto(int slot);
    float* DameBusSubGrupo(int grupo);
    CCPUScan* DameCPUScan() { return cpuscan; }

    // The render pass (timer thread) and one block. A pass runs only while mixing is enabled
    // (SetTimer(true)); Mezcla itself takes no lock, for the renderers that call it directly.
    void Actualiza();
    bool Mezcla(int frames);
    // Runs f while no render pass runs or can start: the replayer's hard stop and panic from the
    // user interface go through here. f must not call SetTimer, SetEffect, Actualiza or ConMotor.
    template <class F>
    void ConMotor(F f) {
        std::lock_guard<std::mutex> bloqueo(motor);
        f();
    }

    // MIDI (notes, controllers and device queries).
    C_DrvMIDIOut* GetMidiOutDrv(int device);
    CDrvMidiIn* GetMidiInDrv(int device);
    void PlayMidiOutNote(uint8_t voz, uint8_t device, uint8_t nota, uint8_t canal, uint8_t velocidad,
                         uint8_t programa, uint8_t instrumento, uint32_t tiempo,
                         const uint8_t* controladores, uint16_t volumen, uint16_t balance, uint16_t banco);
    void StopMidiOutNote(uint8_t voz, uint32_t tiempo);
    bool CanalAplicaControladorMidi(int voz, uint8_t efecto, uint8_t parametro, uint32_t tiempo);
    int GetDelayMIDI(int device);
    void SetDelayMIDI(int device, int ms);
    uint32_t GetLastSendMIDIOut(int device);
    uint32_t GetLastGetMIDIIn(int device);
    const char* DameNombreDeviceMIDIOut(uint8_t device);
    const char* DameNombreDeviceMIDIIn(uint8_t device);
    TEstadoMIDI* DameEstadoMIDI(int device, int canal);
    // The MIDI note of pattern channel ch; null outside 0..63.
    const TNotaMIDI* DameNotaMIDI(int ch) const;
    CMachineDataInput* DameMachineDataInput() { return &datosmaquina; }
    CMICallbacks* DameMICallbacks() { return &callbacksmaquina; }

private:
    friend class CActualizaMixer;

    // The body of one render pass; the caller holds motor and has checked habilitado.
    void Pasada();
    C_Cancion* DameCancion() const;
    void ZonaInicio(int zona);
    void ZonaFin(int zona);
    // Renders one voice into its buffer; reports whether it produced a fade-out while inactive.
    void ActualizaCanal(float* out, C_CanalMixer* voz, uint32_t frames, bool* rampa);
    void ActualizaCanalMono(float* out, C_CanalMixer* voz, uint32_t frames, bool* rampa);
    void ActualizaCanalStereo(float* out, C_CanalMixer* voz, uint32_t frames, bool* rampa);
    void CalculaPeriodo(C_CanalMixer* voz, float periodo);
    void BorraVoces();

    int rate = 44100;
    C_DriverSnd* driver = nullptr;
    C_DrvMIDIOut* midiout[kNumDriversMIDI] = {};
    int nummidiout = 0;  // midiout[nummidiout..] are all empty: the block's tail loop stops there
    CCPUScan* cpuscan = nullptr;
    int numcanales = 0;
    int numcanalesvirtuales = 0;
    void* ventana = nullptr;
    CMachineDataInput datosmaquina;
    CMICallbacks callbacksmaquina;
    TEstadoMIDI estadomidi[kNumEstadosMIDI];
    TNotaMIDI notasmidi[kNumVoces];
    int interpolacion = INTERPOLACION_LINEAL;
    IExitEmergency* exitemergency = nullptr;
    CDrvMidiIn* midiin[kNumDriversMIDI] = {};
    CEffect* efectos[10] = {};
    int mascaraefectos = 0;
    float buses[10][kTamBus] = {};
    float subgrupos[4][kTamBus] = {};
    int warning = 0;
    int mascarasubgrupos = 0;
    float amplificacion = 1.0f;
    void (*funcion)() = nullptr;
    uint32_t posplay = 0;
    uint32_t posescritura = 0;
    uint32_t bytespaso = 0;
    uint8_t reinicio = 1;
    C_CanalMixer** canales = nullptr;
    C_CanalMixer** canalesvirtuales = nullptr;
    float samplestick = 882.0f;
    float mezcladostick = 0.0f;
    int siguientevirtual = 0;

    // After SetTimer(false) returns no pass runs or starts until SetTimer(true): each pass holds
    // this lock and checks the flag inside it.
    std::mutex motor;
    bool habilitado = false;
};

// Set while a render pass runs; the replayer's mixing guard waits on it.
extern std::atomic<uint8_t> renderizandosonido;
extern C_Mixer* mixtmp;
extern CActualizaMixer g_ActualizaMixer;
extern float BUFFER_MEZCLA[kTamBus];
extern float BUFFERMIXERTEMPORAL[kNumVoces][kPasoVoz];
extern float BUFFERMIXERTEMPORALVIRTUAL[kNumVocesVirtuales][kPasoVoz];
extern float ListaFlot[1024];
extern float spline[1024][4];
