/*
 * Mixes the song's voices into a sound driver's ring buffer, a slice at a time, as the device
 * plays it. A timer callback, or a direct call to Actualiza, takes the lock motor and runs Pasada,
 * which measures how far the play position has moved and has Mezcla render that much for the
 * driver. Notes enter through PlayCanal. ActivaCanal beforehand swaps a sounding voice into the
 * virtual list so it can fade while the channel starts afresh. Volume, pan and filter setters
 * store targets that PreCalculos turns into gains and ramps. Init builds the driver and voices,
 * but mixing waits for SetTimer(true); UnInit stops the timer before freeing anything.
 */
#include "engine/mixer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/filtros.h"
#include "engine/sndplayer.h"
#include "platform/cpuscan.h"
#include "platform/log.h"
#include "platform/midi.h"
#include "platform/salidas.h"
#include "platform/system.h"
#include "plugins/host/plugin.h"

std::atomic<uint8_t> renderizandosonido{0};
// The mixer that the timer callback drives. Init points it at the latest mixer started, and that
// mixer's destructor clears it.
C_Mixer* mixtmp = nullptr;
CActualizaMixer g_ActualizaMixer;
float BUFFER_MEZCLA[kTamBus];
alignas(64) float BUFFERMIXERTEMPORAL[kNumVoces][kPasoVoz];
alignas(64) float BUFFERMIXERTEMPORALVIRTUAL[kNumVocesVirtuales][kPasoVoz];
float ListaFlot[1024];

namespace {

// Voice positions advance in fixed point: a step of this value moves one whole frame per output
// sample, and half of it plays the sample an octave lower.
constexpr uint32_t kFraccionUno = 1u << kBitsFraccion;  // 262144
// Largest step a voice takes: keeps fraction + step inside 32 bits (8192 frames a sample).
constexpr uint32_t kPasoMaximo = 1u << 31;
constexpr int kTimerMs = 10;
// Ring positions count 4 bytes a frame, whatever the size of the floats handed to the driver, so
// frames are always bytes / 4 here.
constexpr uint32_t kBytesChunk = kMaxFramesBloque * 4;

// Silence handed to the driver; never written.
float silencio[kMaxFramesBloque * 2];

// Distance in floats, not frames; a null pointer on either side counts as no distance, which
// callers then treat as an empty range.
int64_t Offset(const float* p, const float* base) { return p && base ? p - base : 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Voice

C_CanalMixer::C_CanalMixer() {
    std::memset(controladores, 255, sizeof controladores);
    // Each voice builds one filter of each type per side up front, so that choosing a type in
    // PlayCanal only moves a pointer and allocates nothing while notes start.
    for (int i = 0; i < kNumBancoFiltros; i++) {
        bancoizq[i] = CreaFiltroCanal(i);
        bancoder[i] = CreaFiltroCanal(i);
    }
    // These two are aliases into the banks and own nothing; the destructor frees the banks and
    // must not free them as well.
    filtroizq = bancoizq[0];
    filtroder = bancoder[0];
}

C_CanalMixer::~C_CanalMixer() {
    for (int i = 0; i < kNumBancoFiltros; i++) {
        delete bancoizq[i];
        delete bancoder[i];
    }
}

// ---------------------------------------------------------------------------------------------
// Timer callback

void CActualizaMixer::Call() {
    C_Mixer* m = mixtmp;
    if (!m) return;
    // The re-arm happens under the same lock as the pass: once SetTimer(false) has cleared the
    // flag, a late callback can neither mix nor start the timer again.
    std::lock_guard<std::mutex> bloqueo(m->motor);
    if (!m->habilitado) return;
    const uint32_t inicio = System::GetTickCount();
    m->Pasada();
    // Signed difference: a clock that wrapped during the pass still gives the true duration.
    const int32_t tardado = static_cast<int32_t>(System::GetTickCount() - inicio);
    // The time spent mixing is taken off the wait to hold the rhythm: a 3 ms pass waits 7 ms more.
    // A 12 ms pass would give -2, so the lower bound of 1 still re-arms the timer.
    const int32_t espera = std::clamp(kTimerMs - tardado, 1, kTimerMs);
    if (m->driver)
        if (ITimer* t = m->driver->GetTimer()) t->Start(static_cast<uint32_t>(espera));
}

// ---------------------------------------------------------------------------------------------
// Construction, start and stop

C_Mixer::C_Mixer() = default;

C_Mixer::~C_Mixer() {
    UnInit();
    if (mixtmp == this) mixtmp = nullptr;
}

// Returns 0 once the driver runs and 1 if the kind is unknown or the driver refuses to start. MIDI
// devices that fail are logged and do not fail the start. A rate of 0 or above INT_MAX leaves the
// current rate in place.
int C_Mixer::Init(int kind, char device, void* vent, void (*func)(), IExitEmergency* exit, uint32_t r) {
    // A second start releases what the first one built.
    if (driver || canales || canalesvirtuales || cpuscan) UnInit();

    ventana = vent;
    exitemergency = exit;
    funcion = func;
    if (r > 0 && r <= static_cast<uint32_t>(INT_MAX)) rate = static_cast<int>(r);
    mixtmp = this;
    // The kinds, and the flag each driver takes, are the build's own.
    const int flag = FlagDriverSnd(kind);
    if (flag < 0) return 1;

    driver = CreateDriverSnd(kind);
    if (!driver) return 1;
    if (!driver->Init(ventana, flag, device, rate, &g_ActualizaMixer)) {
        // The pointer is cleared along with the object because every later call tests driver to
        // know whether there is a device.
        delete driver;
        driver = nullptr;
        return 1;
    }
    // The positions are zeroed before the ring is silenced, since BorraBufferMezcla starts writing
    // at posescritura.
    posplay = posescritura = 0;
    BorraBufferMezcla();

    PonNumCanales(kNumVoces);
    PonNumCanalesVirtuales(kNumVocesVirtuales);
    for (CEffect* e : efectos)
        if (e) e->TempoChanged();

    const unsigned int numout = std::min(GetNumMidiOutDevices(), 128u);
    for (unsigned int i = 0; i < numout; i++) {
        C_DrvMIDIOut* d = CreateDrvMidiOut();
        if (!d) {
            Log.printf("* ERROR: creating object MIDIOut (%i)\n", static_cast<int>(i));
            continue;
        }
        // Stored before its own Init, so a device that fails to start still has an owner and
        // UnInit frees it.
        midiout[i] = d;
        // Highest index created plus one, not a count of working devices: if device 0 cannot be
        // created and device 1 can, this is 2 and nothing was stored in slot 0. Code walking the
        // list must allow for null entries.
        nummidiout = static_cast<int>(i) + 1;
        if (d->Init(i) != 0) {
            Log.printf("* ERROR: Starting MIDIOut (%i)\n", static_cast<int>(i));
            continue;
        }
        const char* nombre = d->GetName();
        Log.printf("\t\t- MIDIOut started (%i): %s\n", static_cast<int>(i), nombre ? nombre : "");
    }
    Log.print("\t- Starting MIDI IN\n");
    const unsigned int numin = std::min(GetNumMidiInDevices(), static_cast<unsigned int>(kNumDriversMIDI));
    for (unsigned int i = 0; i < numin; i++) {
        CDrvMidiIn* d = CreateDrvMidiIn();
        if (!d) {
            Log.printf("* ERROR: creating object MIDI In (%i)\n", static_cast<int>(i));
            continue;
        }
        midiin[i] = d;
        if (d->Init(static_cast<int>(i)) != 0) {
            Log.printf("* ERROR: Starting MIDI In (%i)\n", static_cast<int>(i));
            continue;
        }
        const char* nombre = d->GetName();
        Log.printf("\t\t- MIDIIn started(%i): %s\n", static_cast<int>(i), nombre ? nombre : "");
    }

    for (int i = 0; i < numcanales; i++) ResetCanal(i);
    for (int i = 0; i < numcanalesvirtuales; i++) ResetVirtualCanal(i);

    cpuscan = CreateCPUSCan();
    if (cpuscan) cpuscan->Init(100);
    // A ramp from 0 up to 1023/1024; it never reaches 1.
    for (int i = 0; i < 1024; i++) ListaFlot[i] = static_cast<float>(i) / 1024.0f;
    return 0;
}

// The order matters: TimerOff waits for a pass in progress and bars new ones, and only then are
// the voices, effects and MIDI devices that a pass may use released. The driver goes after them
// because it owns the timer. Each pointer is nulled, so a second call finds nothing to free.
void C_Mixer::UnInit() {
    TimerOff();
    reinicio = 1;
    if (driver) driver->UnInit();
    BorraVoces();
    for (CEffect*& e : efectos) {
        if (!e) continue;
        e->UnInit();
        delete e;
        e = nullptr;
    }
    for (C_DrvMIDIOut*& d : midiout) {
        delete d;
        d = nullptr;
    }
    nummidiout = 0;
    for (CDrvMidiIn*& d : midiin) {
        delete d;
        d = nullptr;
    }
    delete driver;
    driver = nullptr;
    delete cpuscan;
    cpuscan = nullptr;
}

// ActivaCanal and MandaCanalAVirtual exchange voices between the two lists but never duplicate
// one, so each voice sits in exactly one slot and is freed once, whichever list it was created
// for.
void C_Mixer::BorraVoces() {
    if (canales) {
        for (int i = 0; i < numcanales; i++) delete canales[i];
        delete[] canales;
        canales = nullptr;
    }
    if (canalesvirtuales) {
        for (int i = 0; i < numcanalesvirtuales; i++) delete canalesvirtuales[i];
        delete[] canalesvirtuales;
        canalesvirtuales = nullptr;
    }
    numcanales = 0;
    numcanalesvirtuales = 0;
}

int C_Mixer::SetTimer(bool on) { return on ? TimerOn() : TimerOff(); }

// If the timer is already running, only the enabled flag is set and the positions stay as they
// are. Otherwise the write position is brought to the play position and reinicio makes the first
// pass mix a fixed amount, because the distance covered while stopped means nothing.
int C_Mixer::TimerOn() {
    bool corriendo = false;
    {
        std::lock_guard<std::mutex> bloqueo(motor);
        ITimer* t = GetTimer();
        corriendo = t && t->IsOn();
        if (!corriendo && driver) {
            reinicio = 1;
            posplay = CogePosActualBuffDrvSnd();
            posescritura = posplay;
        }
        habilitado = true;
    }
    // Outside the lock: a driver's timer may wait for its own callback, which waits for the lock.
    if (!corriendo) {
        if (ITimer* t = GetTimer()) {
            Log.print("* Creating timer\n");
            t->Start(kTimerMs);
        }
    }
    return 0;
}

int C_Mixer::TimerOff() {
    {
        // Taking the lock waits for a pass in progress to end. It is released before Stop, so a
        // callback waiting for it can come in, see the flag down and leave.
        std::lock_guard<std::mutex> bloqueo(motor);
        habilitado = false;
    }
    // From here no pass runs, so the driver is ours until mixing is enabled again.
    if (ITimer* t = GetTimer()) t->Stop();
    // Overwrites what was mixed ahead, so the ring no longer holds the old sound when mixing
    // stops. This writes through the driver without the lock, which is why the flag has to be down
    // first.
    BorraBufferMezcla();
    reinicio = 1;
    return 0;
}

void C_Mixer::BorraBufferMezcla() {
    if (!driver) return;
    const uint32_t tam = driver->DameTamBytesBuffer();
    // One ring of silence, in pieces that fit the silent block.
    uint32_t pos = posescritura;
    // Only whole frames are written: a ring of 10 bytes gets 8 and the loop ends, and an empty
    // ring never reaches the modulo. posescritura itself is not moved.
    for (uint32_t hecho = 0; hecho + 4 <= tam;) {
        const uint32_t bytes = std::min(kBytesChunk, (tam - hecho) & ~3u);
        driver->MandaBuffer(silencio, static_cast<int>(bytes / 4), pos);
        hecho += bytes;
        pos = (pos + bytes) % tam;
    }
}

// ---------------------------------------------------------------------------------------------
// Driver pass-throughs

void C_Mixer::SetHz(int r) {
    // Changes the stored rate alone. Steps of voices already playing and samplestick were worked
    // out with the old rate and keep it until they are calculated again.
    if (r > 0) rate = r;
}

uint32_t C_Mixer::CogePosActualBuffDrvSnd() {
    if (!driver) return 0;
    uint32_t pos = 0;
    driver->CogePosActualBuff(&pos);
    const uint32_t tam = driver->DameTamBytesBuffer();
    return tam ? pos % tam : 0;
}

ITimer* C_Mixer::GetTimer() { return driver ? driver->GetTimer() : nullptr; }

void C_Mixer::MandaBuffer(float* mezcla, int frames) {
    if (driver) driver->MandaBuffer(mezcla, frames, posescritura);
}

uint32_t C_Mixer::DameTamBytesBuffer() { return driver ? driver->DameTamBytesBuffer() : 0; }

void C_Mixer::SetDelayBytesMix(uint32_t bytes) {
    if (driver) driver->SetDelayBytesMix(bytes);
}

uint32_t C_Mixer::GetDelayBytesMix() { return driver ? driver->GetDelayBytesMix() : 0; }

void C_Mixer::SetDelayMs(uint32_t ms) {
    // 64-bit arithmetic keeps large delays from wrapping. The 20 extra bytes also absorb the
    // truncation in GetDelayMs: 11 ms at 44100 Hz is 1940 bytes, which would read back as 10 ms,
    // while 1960 reads back as 11.
    const uint64_t bytes = static_cast<uint64_t>(ms) * static_cast<uint64_t>(rate) * 4u / 1000u + 20u;
    SetDelayBytesMix(static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX)));
}

uint32_t C_Mixer::GetDelayMs() {
    const uint64_t bytes = GetDelayBytesMix();
    return static_cast<uint32_t>(bytes * 1000u / (4u * static_cast<uint64_t>(std::max(rate, 1))));
}

float C_Mixer::DameVolumen() { return driver ? driver->GetMainVolume() : 0.0f; }

void C_Mixer::PonVolumen(float v) {
    if (driver) driver->SetMainVolume(v);
}

const char* C_Mixer::DameNombreDevice() {
    const char* n = driver ? driver->DameNombreDeviceInit() : nullptr;
    return n ? n : "";
}

void C_Mixer::GrabaInfo() {
    Log.print("\tSound devices:");
    if (driver) {
        const uint32_t n = driver->DameNumDevices();
        for (uint32_t i = 0; i < n; i++) {
            Log.print("\n");
            Log.print("\t\t");
            const char* nombre = driver->DameNombreDevice(i);
            Log.print(nombre ? nombre : "");
        }
    }
    Log.print("\n");
}

// ---------------------------------------------------------------------------------------------
// Effect slots and synths

void C_Mixer::SetEffect(int slot, CEffect* efecto) {
    // SetEffect takes ownership of the effect whatever the outcome: an effect that is refused, by
    // slot number or by its own Init, is deleted here and the caller must not use it again. A null
    // effect empties the slot.
    if (slot < 0 || slot >= 10) {
        // Nowhere to keep it: release it like a refused one.
        if (efecto) {
            efecto->UnInit();
            delete efecto;
        }
        return;
    }
    // Started before the lock is taken, so a slow Init does not hold up the mixing pass.
    if (efecto && efecto->Init(0, 0, 0, rate) != 0) {
        delete efecto;
        return;
    }
    CEffect* viejo = nullptr;
    {
        // A pass never sees a slot half changed.
        std::lock_guard<std::mutex> bloqueo(motor);
        viejo = efectos[slot];
        // The newcomer inherits the on/off state of the slot, so replacing an effect does not
        // switch it on or off.
        if (efecto && viejo) efecto->on = viejo->on;
        efectos[slot] = efecto;
    }
    // The old effect is released after the lock is dropped: once the slot has changed, no later
    // pass can pick it up. Setting the effect that is already in the slot must not delete it.
    if (viejo && viejo != efecto) {
        viejo->UnInit();
        delete viejo;
    }
}

CEffect* C_Mixer::GetEffect(int slot) const { return slot >= 0 && slot < 10 ? efectos[slot] : nullptr; }

void C_Mixer::TempInitSynth(CSynth* synth) {
    if (synth) synth->Init(0, 0, 0, rate);
}

// Despite the name, the result is frames per tick, not bytes: 44100 Hz at 125 bpm gives 44100 *
// 2.5 / 125 = 882. Effects are told afterwards, so they can read the new value.
void C_Mixer::CalculaBytesTick(int bpm, int) {
    // A tempo of 0 (or a rate never set) must not stop the clock of the mixing loop.
    samplestick = static_cast<float>(std::max(rate, 1)) * 2.5f / static_cast<float>(std::max(bpm, 1));
    for (CEffect* e : efectos)
        if (e) e->TempoChanged();
}

float* C_Mixer::DameBusEfecto(int slot) { return slot >= 0 && slot < 10 ? buses[slot] : nullptr; }

float* C_Mixer::DameBusSubGrupo(int grupo) { return grupo >= 0 && grupo < 4 ? subgrupos[grupo] : nullptr; }

C_Cancion* C_Mixer::DameCancion() const { return m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr; }

void C_Mixer::ZonaInicio(int zona) {
    if (cpuscan) cpuscan->StartZone(zona);
}

void C_Mixer::ZonaFin(int zona) {
    if (cpuscan) cpuscan->EndZone(zona);
}

// ---------------------------------------------------------------------------------------------
// Voices

void C_Mixer::PonNumCanales(int n) {
    // Destroys every voice and builds new idle ones, so voice pointers obtained earlier become
    // invalid. It takes no lock; callers must make sure no pass is running, as Init does by
    // calling it before mixing is enabled.
    n = std::clamp(n, 0, kNumVoces);
    if (canales) {
        for (int i = 0; i < numcanales; i++) delete canales[i];
        delete[] canales;
        canales = nullptr;
    }
    numcanales = 0;
    if (n == 0) return;
    canales = new C_CanalMixer*[n];
    for (int i = 0; i < n; i++) canales[i] = new C_CanalMixer;
    numcanales = n;
}

void C_Mixer::PonNumCanalesVirtuales(int n) {
    n = std::clamp(n, 0, kNumVocesVirtuales);
    if (canalesvirtuales) {
        for (int i = 0; i < numcanalesvirtuales; i++) delete canalesvirtuales[i];
        delete[] canalesvirtuales;
        canalesvirtuales = nullptr;
    }
    numcanalesvirtuales = 0;
    // The round-robin position restarts with the new list, since the old one could lie beyond its
    // end.
    siguientevirtual = 0;
    if (n == 0) return;
    canalesvirtuales = new C_CanalMixer*[n];
    for (int i = 0; i < n; i++) canalesvirtuales[i] = new C_CanalMixer;
    numcanalesvirtuales = n;
}

// The index check for the whole class: out-of-range channels, and calls made before Init, give
// null, and the methods that take a channel number then do nothing or return 0.
C_CanalMixer* C_Mixer::DameCanal(int ch) {
    return canales && ch >= 0 && ch < numcanales ? canales[ch] : nullptr;
}

C_CanalMixer* C_Mixer::DameCanalVirtual(int ch) {
    return canalesvirtuales && ch >= 0 && ch < numcanalesvirtuales ? canalesvirtuales[ch] : nullptr;
}

// Loads a note into the voice now in slot ch, overwriting what it was playing; call ActivaCanal
// first if the old note must fade out. A null start silences the channel. Pan is not an argument:
// it comes from the objpan last set on this voice object.
void C_Mixer::PlayCanal(int ch, float* ini, float* fin, float* loopfin, float* loopini, float volumen,
                        uint8_t tipoloop, uint8_t numcanalesdatos, uint8_t instrumento, uint32_t mascaraenvios,
                        int nota, float gain1, float gain2, uint8_t waveout, const float* nivelesenvio,
                        uint8_t filtroon, float cutoff, float q, int tipofiltro, const TModulacion* mod1,
                        const TModulacion* mod2, int notaefectiva, int8_t finetune, int notedeath,
                        uint8_t mascarasubgrupos) {
    C_CanalMixer* v = DameCanal(ch);
    if (!v) return;
    if (!ini) {
        ResetCanal(v);
        return;
    }
    const int64_t tamframe = numcanalesdatos == 2 ? 2 : 1;

    // Every pointer is brought inside [start, data end] and onto a frame of the data, so the
    // renderer never reads past the spare values, whatever the sample's fields held.
    int64_t nfin = std::max<int64_t>(0, Offset(fin, ini));
    // Offsets are in floats, and a stereo frame takes two, so an odd end such as 7 drops to 6;
    // otherwise left and right would swap from there on. A null end gives 0, an empty sample.
    nfin -= nfin % tamframe;
    // omision is used when the pointer is null: a missing loop start means the start of the data,
    // a missing loop end the end of the data. In a sample of 1000 floats, a loop end at 1200
    // becomes 1000.
    auto Dentro = [&](float* p, int64_t omision) {
        int64_t o = p ? std::clamp<int64_t>(p - ini, 0, nfin) : omision;
        return o - o % tamframe;
    };
    const int64_t nli = Dentro(loopini, 0);
    const int64_t nlf = Dentro(loopfin, nfin);
    // 0 plays once, 1 loops forwards and 2 runs back and forth; other values are taken as no loop.
    if (tipoloop > 2) tipoloop = 0;

    v->estado = 1;
    v->rampasalida = 0;
    v->activo = 1;
    v->pos = v->inicio = ini;
    v->fin = ini + nfin;
    v->loopini = ini + nli;
    v->loopfin = ini + nlf;
    // Starting from 0 with pasosrampa set makes the next PreCalculoCanal derive a zero gain and
    // then a ramp up to objvolumen, so the note does not begin with a jump.
    v->volumen = 0.0f;
    v->objvolumen = volumen;
    v->pasosrampa = kPasosRampa;
    v->muteinstr = 0;
    v->tipoloop = tipoloop;
    if (tipoloop != 0 && nlf == nli) {
        // A loop without length plays once and ends at the loop start.
        v->tipoloop = 0;
        v->fin = v->loopini;
    } else if (tipoloop != 0 && nlf < nli) {
        // A loop that ends before it starts is ignored, and the sample plays once to the end of
        // its data.
        v->tipoloop = 0;
    }
    v->direccion = 0;
    v->canales = numcanalesdatos == 2 ? 2 : 1;
    v->mascaraenvios = mascaraenvios;
    v->mascarasubgrupos = mascarasubgrupos;
    // Transposition between the note played and the one that sounds, kept so DameNotaCanal can
    // undo it: a note 60 sounding as 67 stores 7, and 67 - 7 gives 60 back.
    v->relnota = static_cast<int8_t>(notaefectiva - nota);
    v->instrumento = instrumento;
    v->instrumentomute = instrumento;
    v->teclapulsada = 1;
    v->gain1 = gain1;
    v->gain2 = gain2;
    v->waveout = waveout;
    v->filtroon = filtroon;
    v->cutoff = cutoff;
    v->q = q;
    const int tipo = tipofiltro >= 0 && tipofiltro < kNumBancoFiltros ? tipofiltro : 0;
    v->filtroizq = v->bancoizq[tipo];
    v->filtroder = v->bancoder[tipo];
    // The filters outlive the note, so they are reset before this one uses them.
    if (v->filtroizq) v->filtroizq->Reset();
    if (v->filtroder) v->filtroder->Reset();
    v->mod[0] = mod1 ? *mod1 : TModulacion();
    v->mod[1] = mod2 ? *mod2 : TModulacion();
    // The copied modulators start from phase 0, whatever phase the caller's structures held.
    v->mod[0].fase = 0;
    v->mod[1].fase = 0;
    v->pan = static_cast<uint8_t>(std::clamp(v->objpan, 0.0f, 255.0f));
    v->notedeath = notedeath;
    for (int i = 0; i < kNumEnviosVoz; i++) v->nivelesenvio[i] = nivelesenvio ? nivelesenvio[i] : 0.0f;
    v->nota = notaefectiva;
    v->finetune = finetune;
    v->finetunesample = finetune;
    // The note and finetune stay as given; only the pitch follows from them.
    float periodo = static_cast<float>(7680 - 64 * std::max(0, notaefectiva) - finetune / 2);
    // The period is linear in pitch, 64 units a semitone and 768 an octave, and falls as the note
    // rises: note 48 gives 7680 - 3072 = 4608. Notes above 120 would go negative and are held at
    // 0.
    periodo = std::clamp(periodo, 0.0f, kPeriodoMaximo);
    v->periodo = periodo;
    v->frecuencia = FrecuenciaDePeriodo(periodo);
    v->paso = PasoDeFrecuencia(v->frecuencia);
    v->fraccion = 0;
    std::memset(v->controladores, 255, sizeof v->controladores);
}

// Frees the channel for a new note. A silent channel is left alone; one with notedeath 1 goes to
// the next virtual voice in turn, and others to the virtual voice with the same index.
void C_Mixer::ActivaCanal(int ch) {
    C_CanalMixer* v = DameCanal(ch);
    if (!v) return;
    if (!v->activo && v->rampasalida == 0) return;
    if (v->notedeath == 1) {
        MandaCanalAVirtual(ch);
        return;
    }
    // Cut: the note leaves through the channel's own virtual voice so that its fade is heard.
    C_CanalMixer* virt = DameCanalVirtual(ch);
    if (!virt) {
        ResetCanal(v);
        return;
    }
    // The voices trade places instead of being copied, so a pointer taken from DameCanal before
    // this call now refers to the virtual voice. Whatever that virtual slot was still sounding is
    // cut by the ResetCanal below.
    canales[ch] = virt;
    canalesvirtuales[ch] = v;
    StopCanal(v);
    ResetCanal(virt);
}

void C_Mixer::MandaCanalAVirtual(int ch) {
    C_CanalMixer* v = DameCanal(ch);
    if (!v) return;
    if (numcanalesvirtuales <= 0) {
        ResetCanal(v);
        return;
    }
    // Virtual voices are handed out in rotation, so when all of them are busy the one given out
    // longest ago is dropped.
    if (siguientevirtual < 0 || siguientevirtual >= numcanalesvirtuales) siguientevirtual = 0;
    const int k = siguientevirtual;
    siguientevirtual = (siguientevirtual + 1) % numcanalesvirtuales;
    C_CanalMixer* virt = canalesvirtuales[k];
    canales[ch] = virt;
    canalesvirtuales[k] = v;
    if (v->envs[0].on && v->activo) {
        // Released through its envelope and fade-out.
        v->keyoff = 1;
        // Raises slow or absent fade-outs to 200, so the released note does not linger on a
        // virtual voice that later notes will need.
        if (v->fadeoutvel < 200) v->fadeoutvel = 200;
    } else {
        for (TEstadoEnv& e : v->envs) e.on = 0;
        StopCanal(v);
    }
    ResetCanal(virt);
}

void C_Mixer::StopCanal(int ch) { StopCanal(DameCanal(ch)); }

// Starts a linear fade from the current gain to zero. From here activo is 0 while rampasalida is
// not, so code asking whether a voice still sounds must test both. A voice already fading is not
// restarted, which would stretch its fade.
void C_Mixer::StopCanal(C_CanalMixer* v) {
    if (!v) return;
    if (v->activo) {
        // Cancels any volume ramp under way, leaving the fade as the one thing that moves the
        // gain.
        v->pasosrampa = 0;
        v->rampasalida = kMuestrasRampaSalida;
        v->rampasalidaizq = -v->gainizq / kMuestrasRampaSalida;
        v->rampasalidader = -v->gainder / kMuestrasRampaSalida;
    }
    v->activo = 0;
    v->instrumentomute = 255;
    v->teclapulsada = 0;
}

void C_Mixer::StopCanalVirtual(int ch) { StopCanal(DameCanalVirtual(ch)); }

void C_Mixer::ResetCanal(int ch) { ResetCanal(DameCanal(ch)); }

void C_Mixer::ResetVirtualCanal(int ch) { ResetCanal(DameCanalVirtual(ch)); }

// Silences at once, without a fade. The target volume and pan, mute, cutoff, modulators and
// envelopes are not touched and carry over to whatever uses the voice next.
void C_Mixer::ResetCanal(C_CanalMixer* v) {
    if (!v) return;
    v->inicio = v->pos = v->fin = v->loopini = v->loopfin = nullptr;
    v->volumen = 128.0f;
    v->pan = 128;
    v->activo = 0;
    v->paso = 65536;
    v->fraccion = 0;
    v->frecuencia = 0;
    v->tipoloop = 0;
    v->gainizq = v->gainder = 128.0f;
    v->direccion = 0;
    v->relnota = 0;
    v->instrumento = v->instrumentomute = 255;
    v->teclapulsada = 0;
    v->gain1 = v->gain2 = 1.0f;
    v->waveout = 0;
    v->filtroizq = v->bancoizq[0];
    v->filtroder = v->bancoder[0];
    v->rampasalida = 0;
    v->pasosrampa = 0;
    v->estado = 1;
    v->notedeath = 0;
    std::memset(v->controladores, 255, sizeof v->controladores);
}

void C_Mixer::StopTodo() {
    // One time for all channels, so the note-offs sent to MIDI carry the same stamp.
    const uint32_t ahora = System::GetTickCount();
    for (int i = 0; i < numcanales; i++) {
        C_CanalMixer* v = DameCanal(i);
        if (!v) continue;
        StopMidiOutNote(static_cast<uint8_t>(i), ahora);
        v->midisonando = 0;
        v->teclapulsada = 0;
        ResetCanal(v);
    }
    for (int i = 0; i < numcanalesvirtuales; i++) ResetVirtualCanal(i);
}

bool C_Mixer::DimeCanalActivo(int ch) {
    C_CanalMixer* v = DameCanal(ch);
    return v && v->activo;
}

void C_Mixer::PonCanalActivo(int ch, bool on) {
    C_CanalMixer* v = DameCanal(ch);
    if (!v) return;
    v->activo = on ? 1 : 0;
    // A voice that sounds again is no longer fading out.
    if (on) v->rampasalida = 0;
}

// Wakes a voice only if it still has something to play. Moving forwards, a one-shot voice at its
// end stays off, while a loop is put back inside its limits: with a forward loop from 1000 to
// 5000, position 5200 returns to 1000. Turning off clears activo without a fade.
void C_Mixer::PonCanalActivoSiNoFin(int ch, bool on) {
    C_CanalMixer* v = DameCanal(ch);
    if (!v) return;
    if (!on) {
        v->activo = 0;
        return;
    }
    if (!v->inicio || !v->pos) return;
    const int64_t tamframe = v->canales == 2 ? 2 : 1;
    const int64_t fin = std::max<int64_t>(0, Offset(v->fin, v->inicio));
    const int64_t li = std::clamp<int64_t>(Offset(v->loopini, v->inicio), 0, fin);
    const int64_t lf = std::clamp<int64_t>(Offset(v->loopfin, v->inicio), li, fin);
    int64_t pos = std::clamp<int64_t>(Offset(v->pos, v->inicio), 0, fin);
    bool activar = false;
    if (v->direccion == 0) {
        switch (v->tipoloop) {
            case 1:
                if (pos >= lf) pos = li;
                activar = true;
                break;
            case 2:
                if (pos >= lf) {
                    // The loop end is exclusive, so the turn happens one frame before it; in a
                    // loop shorter than a frame the start wins.
                    pos = std::max(li, lf - tamframe);
                    v->direccion = 1;
                }
                activar = true;
                break;
            default:
                activar = pos < fin;
                break;
        }
    } else {
        int64_t atras = v->fraccion >> 16;
        atras -= atras % tamframe;
        pos = std::max<int64_t>(0, pos - atras);
        if (pos <= li) {
            pos = li;
            v->direccion = 0;
            activar = true;
        }
    }
    v->pos = v->inicio + pos;
    if (activar) {
        v->activo = 1;
        v->rampasalida = 0;
    }
}

bool C_Mixer::DimeCanalMute(int ch) {
    C_CanalMixer* v = DameCanal(ch);
    return v && v->mute;
}

void C_Mixer::PonCanalMute(int ch, bool on) {
    if (C_CanalMixer* v = DameCanal(ch)) v->mute = on ? 1 : 0;
}

void C_Mixer::VolCanal(int ch, uint8_t v) { VolCanal(DameCanal(ch), v); }

// Sets the target and nothing else: the gain starts to move at the next PreCalculoCanal, and
// DameVolCanal reports the old volume until then.
void C_Mixer::VolCanal(C_CanalMixer* voz, uint8_t v) {
    if (!voz) return;
    voz->objvolumen = v;
    voz->pasosrampa = kPasosRampa;
}

void C_Mixer::VolCanalRamp(int ch, uint8_t v) { VolCanal(DameCanal(ch), v); }

void C_Mixer::VolCanalRamp(C_CanalMixer* voz, uint8_t v) { VolCanal(voz, v); }

void C_Mixer::VolCanalInstant(int ch, uint8_t v) {
    C_CanalMixer* voz = DameCanal(ch);
    if (!voz) return;
    // Setting the current volume too makes the next PreCalculoVolPanCanal put the gain straight at
    // the new level, leaving the ramp only a pan change to cover.
    voz->volumen = voz->objvolumen = v;
    voz->pasosrampa = kPasosRampa / 2;
}

void C_Mixer::PanCanal(int ch, uint8_t p) { PanCanal(DameCanal(ch), p); }

void C_Mixer::PanCanal(C_CanalMixer* voz, uint8_t p) {
    if (!voz) return;
    voz->objpan = p;
    voz->pasosrampa = kPasosRampa;
}

uint8_t C_Mixer::DameVolCanal(int ch) {
    C_CanalMixer* v = DameCanal(ch);
    // Written as a negated comparison so that NaN, like zero and negatives, returns 0 instead of
    // reaching the cast.
    if (!v || !(v->volumen > 0.0f)) return 0;
    return static_cast<uint8_t>(std::min(v->volumen, 255.0f));
}

void C_Mixer::CutOffCanal(int ch, float f) {
    if (C_CanalMixer* v = DameCanal(ch)) v->cutoff = f;
}

void C_Mixer::QCanal(int ch, float f) {
    if (C_CanalMixer* v = DameCanal(ch)) v->q = f;
}

float C_Mixer::DameCutOffCanal(int ch) {
    C_CanalMixer* v = DameCanal(ch);
    return v ? v->cutoff : 0.0f;
}

float C_Mixer::DameQCanal(int ch) {
    C_CanalMixer* v = DameCanal(ch);
    return v ? v->q : 0.0f;
}

void C_Mixer::OffsetCanal(int ch, uint32_t frames) {
    C_CanalMixer* v = DameCanal(ch);
    if (!v || !v->inicio) return;
    const int64_t tamframe = v->canales == 2 ? 2 : 1;
    const int64_t fin = std::max<int64_t>(0, Offset(v->fin, v->inicio));
    const int64_t li = std::clamp<int64_t>(Offset(v->loopini, v->inicio), 0, fin);
    const int64_t lf = std::clamp<int64_t>(Offset(v->loopfin, v->inicio), li, fin);
    // Frames become floats: offset 100 in a stereo sample is 200. Past the end, a forward loop
    // resumes at its start, a back-and-forth one turns round at its end, and a one-shot sample
    // keeps its present position.
    const int64_t destino = static_cast<int64_t>(frames) * tamframe;
    switch (v->tipoloop) {
        case 1:
            v->pos = v->inicio + (destino < lf ? destino : li);
            break;
        case 2:
            if (destino < lf) {
                v->pos = v->inicio + destino;
            } else {
                v->pos = v->inicio + std::max(li, lf - tamframe);
                v->direccion = 1;
            }
            break;
        default:
            if (destino < fin) v->pos = v->inicio + destino;
            break;
    }
}

void C_Mixer::PonNotaCanal(int ch, uint8_t nota, uint8_t instrumento) {
    C_CanalMixer* v = DameCanal(ch);
    if (!v) return;
    // Changes what the voice reports, not how it sounds; PonNotaFreqCanal is the one that moves
    // the pitch.
    v->nota = nota;
    v->relnota = 0;
    v->instrumento = instrumento;
}

uint8_t C_Mixer::DameNotaCanal(int ch) {
    C_CanalMixer* v = DameCanal(ch);
    return v ? static_cast<uint8_t>(v->nota - v->relnota) : 0;
}

int C_Mixer::DameNotaFreqCanal(int ch) {
    C_CanalMixer* v = DameCanal(ch);
    return v ? v->nota : 0;
}

uint8_t C_Mixer::DameInstrCanal(int ch) {
    C_CanalMixer* v = DameCanal(ch);
    return v ? v->instrumento : 0;
}

uint8_t C_Mixer::DameInstr2Canal(int ch) {
    C_CanalMixer* v = DameCanal(ch);
    return v ? v->instrumentomute : 0;
}

uint8_t C_Mixer::DameTeclaPulsada(int ch) {
    C_CanalMixer* v = DameCanal(ch);
    return v ? v->teclapulsada : 0;
}

int C_Mixer::DameNumCanalesActivos() {
    int n = 0;
    for (int i = 0; i < numcanales; i++)
        if (C_CanalMixer* v = DameCanal(i)) n += (v->activo || v->rampasalida != 0) ? 1 : 0;
    return n;
}

int C_Mixer::DameNumCanalesVirtualesActivos() {
    int n = 0;
    for (int i = 0; i < numcanalesvirtuales; i++)
        if (C_CanalMixer* v = DameCanalVirtual(i)) n += (v->activo || v->rampasalida != 0) ? 1 : 0;
    return n;
}

uint32_t C_Mixer::DamePosSampleCanal(int ch) {
    C_CanalMixer* v = DameCanal(ch);
    if (!v || !v->inicio || !v->pos || (!v->activo && v->rampasalida == 0)) return 0;
    // Counted in floats, so a stereo voice reports twice its frame number.
    const int64_t o = v->pos - v->inicio;
    return o > 0 ? static_cast<uint32_t>(std::min<int64_t>(o, UINT32_MAX)) : 0;
}

// ---------------------------------------------------------------------------------------------
// Pitch

float C_Mixer::DamePeriodoCanalSiFueseNota(int ch, uint8_t nota) {
    C_CanalMixer* v = DameCanal(ch);
    if (!v) return 0.0f;
    const int n = std::max(0, nota + v->relnota);
    // Uses the voice's transposition and the finetune the note started with, because
    // CalculaPeriodo rewrites finetune as the pitch slides.
    return static_cast<float>(7680 - 64 * n - v->finetunesample / 2);
}

float C_Mixer::DamePeriodoCanal(int ch) {
    C_CanalMixer* v = DameCanal(ch);
    return v ? static_cast<float>(v->periodo) : 0.0f;
}

void C_Mixer::PonPeriodoCanal(int ch, float periodo) {
    if (C_CanalMixer* v = DameCanal(ch)) CalculaPeriodo(v, periodo);
}

void C_Mixer::AumentaFreq(int ch, float d) {
    // Adds to the period, and a longer period is a lower pitch.
    if (C_CanalMixer* v = DameCanal(ch)) CalculaPeriodo(v, static_cast<float>(v->periodo + d));
}

void C_Mixer::DecrementaFreq(int ch, float d) {
    if (C_CanalMixer* v = DameCanal(ch)) CalculaPeriodo(v, static_cast<float>(v->periodo - d));
}

void C_Mixer::PonNotaFreqCanal(int ch, uint8_t nota) {
    C_CanalMixer* v = DameCanal(ch);
    if (!v) return;
    v->nota = nota;
    CalculaPeriodo(v, static_cast<float>(7680 - 64 * static_cast<int>(nota) - v->finetune / 2));
}

uint32_t C_Mixer::FrecuenciaDePeriodo(float periodo) {
    if (!(periodo >= 0.0f)) periodo = 0.0f;  // NaN too
    if (periodo > kPeriodoMaximo) periodo = kPeriodoMaximo;
    const double p = static_cast<double>(periodo);
    // Period 4608 gives 8363 Hz and each 768 less doubles it, so 3840 gives 16726. The shortest
    // period, 0, gives 535232, well inside 32 bits.
    return static_cast<uint32_t>(8363.0 * std::pow(2.0, (4608.0 - p) / 768.0));
}

uint32_t C_Mixer::PasoDeFrecuencia(uint32_t frecuencia) const {
    const uint64_t r = static_cast<uint64_t>(std::max(rate, 1));
    // Whole frames and remainder are converted apart: 66150 Hz at a rate of 44100 gives 262144 +
    // 131072 = 393216, a step of 1.5 frames.
    const uint64_t entero = (frecuencia / r) * kFraccionUno;
    const double resto = static_cast<double>(frecuencia % r) / static_cast<double>(r) * kFraccionUno;
    const uint64_t paso = entero + static_cast<uint64_t>(resto);
    return static_cast<uint32_t>(std::min<uint64_t>(paso, kPasoMaximo));
}

// The single place where a sliding period updates frequency, step, note and finetune together;
// setting one alone would leave the others stale.
void C_Mixer::CalculaPeriodo(C_CanalMixer* v, float periodo) {
    if (!v) return;
    if (!(periodo >= 0.0f)) periodo = 0.0f;
    if (periodo > kPeriodoMaximo) periodo = kPeriodoMaximo;
    v->periodo = periodo;
    v->frecuencia = FrecuenciaDePeriodo(periodo);
    v->paso = PasoDeFrecuencia(v->frecuencia);
    const double resto = 7680.0 - v->periodo;
    // The note is truncated, so finetune comes out between 0 and 127. Note 60 with finetune -10
    // has period 3845, which reads back as note 59 with finetune 118: the same pitch under another
    // name.
    v->nota = static_cast<int>(resto / 64.0);
    v->finetune = static_cast<int8_t>(static_cast<int>(2.0 * (resto - 64.0 * v->nota)));
}

// ---------------------------------------------------------------------------------------------
// Per-tick preparation

void C_Mixer::PreCalculoVolPanCanal(C_CanalMixer* v) {
    // A voice in its final fade keeps its gains, or the fade would start again from full volume.
    if (!v || v->rampasalida != 0) return;
    const float vol = static_cast<float>(static_cast<int>(v->volumen));
    const int p = v->pan;
    // Each side stays near full until the pan passes the centre, then falls: pan 0 gives left 128
    // and right 0, pan 128 gives 127 and 128, pan 255 gives 0 and 128. Volume 64 at the centre
    // makes the right gain 0.192.
    const float der = static_cast<float>(std::min(p, 128));
    const float izq = static_cast<float>(std::min(255 - p, 128));
    v->gainizq = vol * izq * 0.003f / 128.0f;
    v->gainder = vol * der * 0.003f / 128.0f;
}

void C_Mixer::PreCalculoNEWVolPanCanal(C_CanalMixer* v) {
    if (!v || v->pasosrampa == 0) return;
    const float vol = static_cast<float>(static_cast<int>(v->objvolumen));
    const int p = static_cast<int>(std::clamp(v->objpan, 0.0f, 255.0f));
    const float der = static_cast<float>(std::min(p, 128));
    const float izq = static_cast<float>(std::min(255 - p, 128));
    v->objgainizq = vol * izq * 0.003f / 128.0f;
    v->objgainder = vol * der * 0.003f / 128.0f;
    v->rampaizq = (v->objgainizq - v->gainizq) / kPasosRampa;
    v->rampader = (v->objgainder - v->gainder) / kPasosRampa;
    // The volume is marked as reached while the gain is still ramping, so the next tick's
    // PreCalculoVolPanCanal completes any ramp left unfinished.
    v->volumen = v->objvolumen;
    v->pan = static_cast<uint8_t>(p);
}

void C_Mixer::PreCalculoCanal(C_CanalMixer* v) {
    if (!v) return;
    // This must come first: it sets the gain from the current volume, the starting point of the
    // ramp, and the next call then replaces that volume with the target.
    PreCalculoVolPanCanal(v);
    PreCalculoNEWVolPanCanal(v);
    if (v->filtroon) {
        if (v->filtroizq) {
            v->filtroizq->SetCutOff(v->cutoff);
            v->filtroizq->SetQ(v->q);
        }
        if (v->filtroder) {
            v->filtroder->SetCutOff(v->cutoff);
            v->filtroder->SetQ(v->q);
        }
    }
}

void C_Mixer::PreCalculos() {
    for (int i = 0; i < numcanales; i++) PreCalculoCanal(DameCanal(i));
    for (int i = 0; i < numcanalesvirtuales; i++) PreCalculoCanal(DameCanalVirtual(i));
}

// ---------------------------------------------------------------------------------------------
// The render pass

void C_Mixer::Actualiza() {
    std::lock_guard<std::mutex> bloqueo(motor);
    if (!habilitado) return;
    Pasada();
}

// The caller must already hold motor, as Actualiza and the timer callback do; locking it again
// here would hang, since the mutex is not recursive.
void C_Mixer::Pasada() {
    renderizandosonido = 1;
    ZonaInicio(6);
    bool mezclado = false;
    const uint32_t tam = driver ? driver->DameTamBytesBuffer() : 0;
    if (tam >= 4) {
        uint32_t play = 0;
        driver->CogePosActualBuff(&play);
        play %= tam;
        posplay = play;
        posescritura %= tam;

        uint32_t debidos;
        if (reinicio) {
            // After a restart there is no distance to measure, so a fixed amount is mixed. It is
            // in bytes: 44100 Hz gives 882, trimmed to 880 below, which is 220 frames or about 5
            // ms.
            debidos = static_cast<uint32_t>(static_cast<uint64_t>(std::max(rate, 1)) * 20u / 1000u);
        } else if (play >= posescritura) {
            // Mixes as much as the device has played since the last pass; equal positions mean
            // nothing is due. With a ring of 16000, writing at 15000 and playing at 1000, the
            // branch below gives 16000 - 15000 + 1000 = 2000.
            debidos = play - posescritura;
        } else {
            debidos = tam - posescritura + play;  // the ring wrapped
        }
        // Both positions lie inside the ring, so their distance is always shorter than it; only
        // the fixed restart amount can reach this limit, with a very small ring.
        if (debidos >= tam) {
            Log.print("WARNING: bytes mixing > buffer mixing !!!!!\n");
            debidos = tam;
        }
        debidos &= ~3u;
        bytespaso = debidos;

        for (uint32_t hecho = 0; hecho < debidos;) {
            const uint32_t bytes = std::min(kBytesChunk, debidos - hecho);
            Mezcla(static_cast<int>(bytes / 4));
            mezclado = true;
            ZonaInicio(5);
            driver->MandaBuffer(BUFFER_MEZCLA, static_cast<int>(bytes / 4), posescritura);
            ZonaFin(5);
            posescritura = (posescritura + bytes) % tam;
            hecho += bytes;
        }
        if (cpuscan) cpuscan->CallAtSecond();
        // The next pass counts from the play position read at the start of this one. Without this,
        // bytes trimmed to a whole frame and the fixed restart amount would leave the write
        // position out of step.
        posescritura = play;
        reinicio = 0;
    }
    // Mezcla closes the pass's zone; a pass that mixed nothing closes it here.
    if (!mezclado) ZonaFin(6);
    renderizandosonido = 0;
}
