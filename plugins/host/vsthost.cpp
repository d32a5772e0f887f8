/*
 * Runs VST 2 plug-ins as effects and synths. CanalesVST loads the library, talks to the plug-in
 * through its dispatcher and owns the channel buffers; CEffectVST and CSynthVST decide how the
 * caller's buffer is wired to them. Load has to succeed before Init has a plug-in to start.
 * Process then sets the input and output lists, lets Corre run the plug-in and interleaves a
 * stereo result back into the caller's buffer. Plug-ins call back into AudioMasterCallback, which
 * answers from state shared by the whole process.
 */
#include "plugins/host/vsthost.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "plugins/host/biblioteca.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

using namespace vst;

namespace {

// Static because the callback hands out its address: the plug-in reads it after the call has
// returned. Plug-ins share this one record, refilled at each request.
TimeInfo g_tiempo;
// A synth's Init does not set this, so with synths alone the time information reports a rate of 0.
int g_rate = 0;

// The pages ask for one text at a time from the main thread: one set per kind is enough.
char g_textosEfecto[3][CanalesVST::kTamTexto];
// Apart from the effects' set, so a synth's text does not overwrite an effect's. Name, display and
// label of one parameter can be held together, but the next text of the same kind replaces the old
// one, even for another synth.
char g_textosSynth[3][CanalesVST::kTamTexto];

// Wraps to 0 after 2^32 ms, about 49.7 days. The seconds are widened to 64 bits before the
// multiplication so that it cannot overflow where time_t is 32 bits.
uint32_t Milisegundos() {
#if defined(_WIN32)
    return static_cast<uint32_t>(GetTickCount());
#else
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u);
#endif
}

bool EsSeparador(char c) { return c == '\\' || c == '/'; }

#if defined(_WIN32)
const char* const kExtension = ".dll";
#else
const char* const kExtension = ".so";
#endif

bool TieneExtensionBiblioteca(const std::string& ruta) {
    const size_t n = std::strlen(kExtension);
    if (ruta.size() < n) return false;
    for (size_t i = 0; i < n; i++) {
        const char c = ruta[ruta.size() - n + i];
        // Capital ASCII letters are folded before comparing, so "ECO.DLL" counts as having the
        // ".dll" extension.
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != kExtension[i]) return false;
    }
    return true;
}

// Start of the file name inside `ruta`.
size_t InicioNombre(const std::string& ruta) {
    // A colon does not separate here, and a path ending in a separator gives its own length, hence
    // an empty name.
    size_t inicio = 0;
    for (size_t i = 0; i < ruta.size(); i++)
        if (EsSeparador(ruta[i])) inicio = i + 1;
    return inicio;
}

// Tells whether the whole text fitted; a longer one is cut and still terminated. With tam 4, "abc"
// fits, while "abcd" is stored as "abc" and gives false. With tam 0 or less destino is not
// touched.
bool CopiaAcotada(const std::string& s, char* destino, int tam) {
    if (tam <= 0) return false;
    const bool cabe = s.size() < static_cast<size_t>(tam);
    const size_t n = cabe ? s.size() : static_cast<size_t>(tam) - 1;
    std::memcpy(destino, s.data(), n);
    destino[n] = '\0';
    return cabe;
}

}  // namespace

// A plug-in may call this from inside its "main", before AbrePlugin has set effect. It therefore
// ignores the effect argument and reads globals only.
IntPtr VX_VSTCALL AudioMasterCallback(AEffect*, int32_t opcode, int32_t, IntPtr, void*, float) {
    switch (opcode) {
        case audioMasterVersion:
            return 7;
        case audioMasterGetTime:
            g_tiempo.samplePos = 0.0;
            g_tiempo.sampleRate = g_rate;
            // The millisecond counter, in the field named for nanoseconds.
            g_tiempo.nanoSeconds = static_cast<double>(Milisegundos());
            g_tiempo.ppqPos = 1.0;
            g_tiempo.tempo = 125.0;
            g_tiempo.barStartPos = 1.0;
            g_tiempo.cycleStartPos = 2.0;
            g_tiempo.cycleEndPos = 2.0;
            g_tiempo.timeSigNumerator = 0;
            g_tiempo.timeSigDenominator = 0;
            g_tiempo.smpteOffset = 0;
            g_tiempo.smpteFrameRate = 0;
            g_tiempo.samplesToNextClock = 1380;
            g_tiempo.flags = 0;
            return reinterpret_cast<IntPtr>(&g_tiempo);
        case audioMasterTempoAt:
            return 1250000;
        default:
            return 0;
    }
}

int DameRateVST() { return g_rate; }

void OlvidaRateVST() { g_rate = 0; }

void NombreEfectoVST(const char* ruta, char* nombre, int tam) {
    const std::string s = ruta ? ruta : "";
    std::string fichero = s.substr(InicioNombre(s));
    const size_t punto = fichero.rfind('.');
    if (punto != std::string::npos && punto > 0) fichero.resize(punto);
    CopiaAcotada(fichero, nombre, tam);
}

bool RutaSynthVST(const char* ruta, char* sin, char* nombre, int tam) {
    std::string s = ruta ? ruta : "";
    const size_t inicio = InicioNombre(s);
    // The last dot counts only inside the file name: in "/a.b/piano" the dot is at 2 and the name
    // starts at 5, so nothing is cut. Unlike in NombreEfectoVST, a leading dot does count, and
    // ".so" leaves an empty name.
    const size_t punto = s.rfind('.');
    if (punto != std::string::npos && punto >= inicio) s.resize(punto);
    const bool cabe = CopiaAcotada(s, sin, tam);
    // The copy comes before "&& cabe" so that nombre is filled even when the path did not fit.
    return CopiaAcotada(s.substr(inicio), nombre, tam) && cabe;
}

// ---------------------------------------------------------------------------------------------
// The part both kinds share

bool CanalesVST::AbrePlugin(const char* ruta) {
    CierraPlugin();
    if (!ruta || !*ruta) return false;
    biblioteca = AbreBiblioteca(ruta);
    // A synth's stored path has lost the library's extension. Loaders add it only to a file name
    // without any dot, so "Grand.Piano" would not load back without this.
    if (!biblioteca && !TieneExtensionBiblioteca(ruta)) biblioteca = AbreBiblioteca((std::string(ruta) + kExtension).c_str());
    if (!biblioteca) return false;
    entry = reinterpret_cast<EntryFn>(BuscaSimbolo(biblioteca, "main"));
    AEffect* e = entry ? entry(&AudioMasterCallback) : nullptr;
    // "main" of a library of another kind may hand back anything: only the interface's own
    // record, with a dispatcher, is used.
    if (!e || e->magic != kMagic || !e->dispatcher) {
        CierraPlugin();
        return false;
    }
    // Set only once the record has passed the check: CierraPlugin sends effClose through effect,
    // and must not do so through an unknown record. From here on a refusal does close the plug-in.
    effect = e;
    // CanalesExtra fills the pointer lists up to these counts, and the lists hold kMaxCanales
    // entries.
    if (e->numInputs < 0 || e->numInputs > kMaxCanales || e->numOutputs < 0 || e->numOutputs > kMaxCanales) {
        CierraPlugin();
        return false;
    }
    return true;
}

// effClose runs code inside the library, so it has to come before the library is given back. The
// pointers are cleared, which makes a second call do nothing; Load, UnInit and the destructors
// rely on that.
void CanalesVST::CierraPlugin() {
    if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    effect = nullptr;
    entry = nullptr;
    abierto = false;
    if (biblioteca) CierraBiblioteca(biblioteca);
    biblioteca = nullptr;
}

// Without a plug-in the answer is 0, so callers such as EditOpen and EditIdle need no check of
// their own.
IntPtr CanalesVST::Dispatch(int32_t opcode, int32_t index, IntPtr value, void* ptr, float opt) {
    return effect ? effect->dispatcher(effect, opcode, index, value, ptr, opt) : 0;
}

// The rate travels in the float argument, the block size in value.
void CanalesVST::EnviaRate(int rate) {
    Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    Dispatch(effSetBlockSize, 0, kBlockSize);
}

void CanalesVST::EnviaMidi(uint8_t status, uint8_t data1, uint8_t data2, uint8_t detune, uint8_t offVelocity) {
    if (!effect) return;
    MidiEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = kEventMidi;
    // The record's 32 bytes less the 8 of type and byteSize.
    ev.byteSize = 24;
    ev.midiData[0] = static_cast<char>(status);
    ev.midiData[1] = static_cast<char>(data1);
    ev.midiData[2] = static_cast<char>(data2);
    ev.detune = static_cast<char>(detune);
    ev.noteOffVelocity = static_cast<char>(offVelocity);
    Events lista;
    // Both records live on the stack, so the list is valid only during the dispatcher call. The
    // zeroed deltaFrames places the event at the start of a block.
    std::memset(&lista, 0, sizeof lista);
    lista.numEvents = 1;
    lista.events[0] = reinterpret_cast<Event*>(&ev);
    // Through the dispatcher: the plug-in's own object has whatever layout its maker's compiler
    // and framework gave it.
    Dispatch(effProcessEvents, 0, 0, &lista);
}

// Needs a non-null effect, which both Process methods check first. Surplus channels share one
// buffer: with 4 outputs, outputs[2] and outputs[3] both point at descarte. silencio is cleared
// again for each block because the plug-in gets a writable pointer to it.
void CanalesVST::CanalesExtra(int frames) {
    const size_t bytes = sizeof(float) * static_cast<size_t>(frames);
    if (effect->numInputs > 2) std::memset(silencio, 0, bytes);
    if (effect->numOutputs > 2) std::memset(descarte, 0, bytes);
    for (int c = 2; c < effect->numInputs; c++) inputs[c] = silencio;
    for (int c = 2; c < effect->numOutputs; c++) outputs[c] = descarte;
}

// The zeroing matters because Corre prefers the adding entry, which would otherwise pile this
// block onto the last one.
void CanalesVST::SalidasEstereo(int frames) {
    std::memset(output0, 0, sizeof(float) * static_cast<size_t>(frames));
    std::memset(output1, 0, sizeof(float) * static_cast<size_t>(frames));
    outputs[0] = output0;
    outputs[1] = output1;
}

// buf must hold 2 * frames floats: frame 3 goes to buf[6] and buf[7].
void CanalesVST::Entrelaza(float* buf, int frames) {
    for (int i = 0; i < frames; i++) {
        buf[2 * i] = output0[i];
        buf[2 * i + 1] = output1[i];
    }
}

void CanalesVST::Corre(int frames, float* acumula) {
    // The adding entry comes first. Over zeroed outputs it gives the same result as overwriting,
    // and over the caller's buffer it keeps the signal already there.
    if (effect->process) {
        effect->process(effect, inputs, outputs, frames);
        return;
    }
    // A plug-in with only the overwriting entry: its output goes to a zeroed channel first, and
    // is added where the adding entry would have added it.
    if (!effect->processReplacing) return;
    if (acumula) {
        std::memset(output0, 0, sizeof(float) * static_cast<size_t>(frames));
        // Overwriting straight into acumula would erase the caller's signal, so the outputs are
        // moved away from it for this call.
        outputs[0] = outputs[1] = output0;
    }
    effect->processReplacing(effect, inputs, outputs, frames);
    if (acumula)
        for (int i = 0; i < frames; i++) acumula[i] += output0[i];
}

// Cleared first, so a plug-in that ignores the opcode yields an empty text instead of the previous
// one.
const char* CanalesVST::Texto(int32_t opcode, int index, char* texto) {
    std::memset(texto, 0, kTamTexto);
    if (effect) Dispatch(opcode, index, 0, texto);
    texto[kTamTexto - 1] = '\0';
    return texto;
}

// A negative count from the plug-in becomes 0, and ParamValido then refuses any index.
int CanalesVST::NumParams() const { return effect && effect->numParams > 0 ? effect->numParams : 0; }

// ---------------------------------------------------------------------------------------------
// CEffectVST

CEffectVST::~CEffectVST() { UnInit(); }

bool CEffectVST::Load(const char* ruta) {
    UnInit();
    if (!ruta) return false;
    if (!AbrePlugin(ruta)) return false;
    // An instrument is loaded as a synth, never as an effect.
    if (Dispatch(effGetPlugCategory) == kCategorySynth) {
        CierraPlugin();
        return false;
    }
    const size_t n = std::strlen(ruta);
    // The effect keeps its own copy of the path, released by UnInit. If there is no memory for it
    // the plug-in is closed again, so a loaded effect has a path.
    path = static_cast<char*>(std::malloc(n + 1));
    if (!path) {
        CierraPlugin();
        return false;
    }
    std::memcpy(path, ruta, n + 1);
    NombreEfectoVST(ruta, name, sizeof name);
    return true;
}

int CEffectVST::Init(int, int, int, int r) {
    // Stored before anything is sent: SetOn below passes this rate to the plug-in.
    rate = r;
    g_rate = r;
    if (!effect) return 1;
    if (abierto) {
        // Already running (a song's effect is initialised by its loader and again by the mixer):
        // the new rate goes through a mains cycle, program and parameters stay as they are.
        Dispatch(effMainsChanged, 0, 0);
        EnviaRate(rate);
        // Returns to the state held in on, so an effect that was switched off stays off.
        Dispatch(effMainsChanged, 0, on ? 1 : 0);
        return 0;
    }
    Dispatch(effOpen);
    abierto = true;
    SetOn(false);
    SetOn(false);
    SetOn(true);
    Dispatch(effGetProgram);
    // A first start ends on program 0; the answer to effGetProgram is not used.
    Dispatch(effSetProgram, 0, 0);
    return 0;
}

// May be repeated: CierraPlugin does nothing the second time and free accepts null.
void CEffectVST::UnInit() {
    CierraPlugin();
    std::free(path);
    path = nullptr;
}

// Returns 1 when the plug-in was run and 0 when buf was left alone. clear 1 means that buf's
// content is not input: the plug-in hears silence and its result replaces the buffer.
int CEffectVST::Process(float* buf, int frames, int clear) {
    if (!effect || !buf || frames <= 0) return 0;
    const int n = frames < kMaxFrames ? frames : kMaxFrames;
    const size_t bytes = sizeof(float) * static_cast<size_t>(n);
    const bool estereoIn = StereoIn();
    const bool estereoOut = StereoOut();

    if (clear == 1) {
        std::memset(input0, 0, bytes);
        inputs[0] = inputs[1] = input0;
    } else if (estereoIn) {
        // buf holds left and right alternating, while the plug-in wants one array per channel.
        for (int i = 0; i < n; i++) {
            input0[i] = buf[2 * i];
            input1[i] = buf[2 * i + 1];
        }
        inputs[0] = input0;
        inputs[1] = input1;
    } else {
        // A mono input is read straight from buf, without a copy. A stereo output is still
        // collected apart and reaches buf only after the plug-in has run.
        inputs[0] = inputs[1] = buf;
    }

    // One output: it adds onto a mono input in place; after silence, or when the input was
    // stereo (buf still holds it interleaved), it goes to a zeroed channel and is copied over.
    bool monoAparte = false;
    float* acumula = nullptr;
    if (estereoOut) {
        SalidasEstereo(n);
    } else if (clear == 1 || estereoIn) {
        std::memset(output0, 0, bytes);
        outputs[0] = outputs[1] = output0;
        monoAparte = true;
    } else {
        // Input and output are the same memory here: a sample of 0.5 to which the plug-in adds 0.2
        // ends as 0.7. acumula tells Corre that this signal must survive.
        outputs[0] = outputs[1] = buf;
        acumula = buf;
    }
    CanalesExtra(n);

    Corre(n, acumula);

    // A stereo result fills 2 * n floats of buf, a mono one the first n.
    if (estereoOut)
        Entrelaza(buf, n);
    else if (monoAparte)
        std::memcpy(buf, output0, bytes);
    return 1;
}

void CEffectVST::SetName(const char* nuevo) { CopiaAcotada(nuevo ? nuevo : "", name, sizeof name); }

const char* CEffectVST::GetProgramName() {
    std::memset(programName, 0, sizeof programName);
    Dispatch(effGetProgramName, 0, 0, programName);
    programName[sizeof programName - 1] = '\0';
    return programName;
}

const char* CEffectVST::GetParamName(int i) {
    return ParamValido(i) ? Texto(effGetParamName, i, g_textosEfecto[0]) : "";
}

const char* CEffectVST::GetParamDisplay(int i) {
    return ParamValido(i) ? Texto(effGetParamDisplay, i, g_textosEfecto[1]) : "";
}

const char* CEffectVST::GetParamLabel(int i) {
    return ParamValido(i) ? Texto(effGetParamLabel, i, g_textosEfecto[2]) : "";
}

int CEffectVST::GetNumParams() { return NumParams(); }

void CEffectVST::SetParameter(int i, float v) {
    // A song file may name more parameters than the plug-in has.
    if (ParamValido(i) && effect->setParameter) effect->setParameter(effect, i, v);
}

float CEffectVST::GetParameter(int i) {
    return ParamValido(i) && effect->getParameter ? effect->getParameter(effect, i) : 0.0f;
}

// Rate and block size go out before the mains change, so the plug-in knows both when it is
// switched on. Without a plug-in only the flag is kept.
void CEffectVST::SetOn(bool v) {
    if (effect) EnviaRate(rate);
    on = v;
    if (effect) Dispatch(effMainsChanged, 0, v ? 1 : 0);
}

void CEffectVST::Panic() {
    if (effect) Dispatch(effMainsChanged, 0, 0);
}

void CEffectVST::EditOpen(void* window) { Dispatch(effEditOpen, 0, 0, window); }

void CEffectVST::EditClose() { Dispatch(effEditClose); }

void CEffectVST::EditIdle() { Dispatch(effEditIdle); }

bool CEffectVST::HasEditor() { return effect && (effect->flags & kFlagHasEditor); }

// ---------------------------------------------------------------------------------------------
// CSynthVST

CSynthVST::~CSynthVST() {
    // Init handed this object to midiout, so midiout gets a null synth before the plug-in is
    // closed. The cast gives nullptr the pointer type CSynth*.
    midiout.Init(static_cast<CSynth*>(nullptr));
    CierraPlugin();
}

bool CSynthVST::Load(const char* ruta) {
    CierraPlugin();
    if (!ruta) return false;
    // Path and name are worked out on copies: the caller's text stays as it was.
    char sin[kTamNombre];
    char nombre[kTamNombre];
    // A path that does not fit is refused instead of cut, since a shortened one could not be
    // loaded back. At most 255 characters remain after the extension is dropped.
    if (!RutaSynthVST(ruta, sin, nombre, kTamNombre)) return false;
    if (!AbrePlugin(ruta)) return false;
    if (Dispatch(effGetPlugCategory) != kCategorySynth) {
        CierraPlugin();
        return false;
    }
    // Path and name change only once the plug-in is accepted. After a failed Load they still hold
    // the earlier texts, although the earlier plug-in is closed.
    std::memcpy(path, sin, sizeof path);
    std::memcpy(name, nombre, sizeof name);
    return true;
}

int CSynthVST::Init(int, int, int, int rate) {
    if (!effect) return 1;
    if (abierto) {
        // Already running: the new rate goes through a mains cycle, program and parameters stay.
        SetMainsOn(false);
        EnviaRate(rate);
        // Unlike an effect, a synth ends switched on whatever its state was before.
        SetMainsOn(true);
        midiout.Init(this);
        return 0;
    }
    Dispatch(effOpen);
    abierto = true;
    EditIdle();
    for (int i = 0; i < 2; i++) {
        EnviaRate(rate);
        SetMainsOn(false);
    }
    EnviaRate(rate);
    // Control change 123 (0x7B) on the first channel is MIDI's "all notes off"; it goes out while
    // the mains are still off.
    for (int i = 0; i < 2; i++) EnviaMidi(0xB0, 0x7B, 0, 0, 0);
    SetMainsOn(true);
    Dispatch(effGetProgram);
    Dispatch(effSetProgram, 0, 0);
    midiout.Init(this);
    return 0;
}

int CSynthVST::Process(float* buf, int frames, int clear) {
    // A skipped synth leaves buf exactly as it was, even when clear is 1.
    if (skip) return 0;
    if (!effect || !buf || frames <= 0) return 0;
    const int n = frames < kMaxFrames ? frames : kMaxFrames;
    const size_t bytes = sizeof(float) * static_cast<size_t>(n);
    const bool estereoOut = StereoOut();
    if (clear == 1) {
        // Here clear 1 only silences the buffer and the plug-in is not run, unlike in an effect.
        // For 1000 frames that is 8000 bytes in stereo and 4000 in mono.
        std::memset(buf, 0, estereoOut ? 2 * bytes : bytes);
        return 1;
    }
    // An instrument hears nothing: inputs it declares read silence.
    std::memset(input0, 0, bytes);
    // Cleared for each block, since the plug-in could have written into the buffers during the
    // last one.
    std::memset(input1, 0, bytes);
    inputs[0] = input0;
    inputs[1] = input1;
    float* acumula = nullptr;
    if (estereoOut) {
        SalidasEstereo(n);
    } else {
        // A mono synth adds onto what buf holds, whereas a stereo result replaces it in Entrelaza.
        outputs[0] = outputs[1] = buf;
        acumula = buf;
    }
    CanalesExtra(n);
    Corre(n, acumula);
    if (estereoOut) Entrelaza(buf, n);
    return 1;
}

void CSynthVST::SetName(const char* nuevo) { CopiaAcotada(nuevo ? nuevo : "", name, sizeof name); }

const char* CSynthVST::GetProgramName() {
    std::memset(programName, 0, sizeof programName);
    Dispatch(effGetProgramName, 0, 0, programName);
    programName[sizeof programName - 1] = '\0';
    return programName;
}

const char* CSynthVST::GetParamName(int i) {
    return ParamValido(i) ? Texto(effGetParamName, i, g_textosSynth[0]) : "";
}

const char* CSynthVST::GetParamDisplay(int i) {
    return ParamValido(i) ? Texto(effGetParamDisplay, i, g_textosSynth[1]) : "";
}

const char* CSynthVST::GetParamLabel(int i) {
    return ParamValido(i) ? Texto(effGetParamLabel, i, g_textosSynth[2]) : "";
}

int CSynthVST::GetNumParams() { return NumParams(); }

void CSynthVST::SetParameter(int i, float v) {
    if (ParamValido(i) && effect->setParameter) effect->setParameter(effect, i, v);
}

float CSynthVST::GetParameter(int i) {
    return ParamValido(i) && effect->getParameter ? effect->getParameter(effect, i) : 0.0f;
}

// The flag is kept even without a plug-in; Dispatch then sends nothing.
void CSynthVST::SetMainsOn(bool v) {
    mains = v;
    Dispatch(effMainsChanged, 0, v ? 1 : 0);
}

void CSynthVST::EditOpen(void* window) { Dispatch(effEditOpen, 0, 0, window); }

void CSynthVST::EditClose() { Dispatch(effEditClose); }

void CSynthVST::EditIdle() { Dispatch(effEditIdle); }

bool CSynthVST::HasEditor() { return effect && (effect->flags & kFlagHasEditor); }

void CSynthVST::NoteOn(uint8_t note, uint8_t velocity, uint8_t detune) {
    // The low half of the status byte is 0, the first MIDI channel. The velocity goes both as the
    // note's second data byte and in the event's noteOffVelocity field.
    EnviaMidi(0x90, note, velocity, detune, velocity);
}

void CSynthVST::NoteOff(uint8_t note) { EnviaMidi(0x80, note, 0, 0, 0); }
