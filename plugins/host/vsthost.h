// VST 2 effects and instruments as the engine's effect and synth kinds.
#pragma once

#include <cstdint>

#include "plugins/host/plugin.h"
#include "plugins/host/vstabi.h"

// The host side every plug-in's "main" receives. Position and tempo are fixed: nothing follows
// the song.
vst::IntPtr VX_VSTCALL AudioMasterCallback(vst::AEffect* effect, int32_t opcode, int32_t index,
                                           vst::IntPtr value, void* ptr, float opt);
// The sample rate the time information reports: the last rate a VST effect was initialised with.
int DameRateVST();
// Back to the state before any VST effect was initialised (for the tests).
void OlvidaRateVST();

// What both kinds share: the library, the plug-in record and the channel buffers.
class CanalesVST {
public:
    // At most this many frames go to the plug-in in one call: of a longer block only the first
    // kMaxFrames frames are processed and the rest of the buffer is left as it was (the mixer's
    // blocks are far shorter).
    static constexpr int kMaxFrames = 25000;
    // Announced to the plug-in as its largest block.
    static constexpr int kBlockSize = 1378;
    // More channels than this and the plug-in is refused.
    static constexpr int kMaxCanales = 64;
    static constexpr int kTamNombre = 256;
    static constexpr int kTamPrograma = 256;
    static constexpr int kTamTexto = 256;

protected:
    CanalesVST() = default;
    ~CanalesVST() = default;

    // Loads the library, calls its entry and checks the record; false leaves nothing loaded.
    bool AbrePlugin(const char* ruta);
    void CierraPlugin();
    vst::IntPtr Dispatch(int32_t opcode, int32_t index = 0, vst::IntPtr value = 0, void* ptr = nullptr,
                         float opt = 0.0f);
    void EnviaRate(int rate);
    // One MIDI event at once, outside process.
    void EnviaMidi(uint8_t status, uint8_t data1, uint8_t data2, uint8_t detune, uint8_t offVelocity);
    bool StereoOut() const { return effect && effect->numOutputs >= 2; }
    bool StereoIn() const { return effect && effect->numInputs >= 2; }
    // Runs the plug-in over `frames` frames with the pointer lists set; `acumula` is the buffer
    // the first two outputs point at when the plug-in adds onto the caller's own signal.
    void Corre(int frames, float* acumula);
    // Channels past the first two: inputs read silence, outputs go to a channel nobody reads.
    void CanalesExtra(int frames);
    void SalidasEstereo(int frames);
    void Entrelaza(float* buf, int frames);
    // The plug-in's text into `texto` (kTamTexto bytes), always terminated.
    const char* Texto(int32_t opcode, int index, char* texto);
    int NumParams() const;
    bool ParamValido(int i) const { return effect && i >= 0 && i < NumParams(); }

    void* biblioteca = nullptr;
    vst::EntryFn entry = nullptr;
    vst::AEffect* effect = nullptr;
    float input0[kMaxFrames];
    float input1[kMaxFrames];
    float output0[kMaxFrames];
    float output1[kMaxFrames];
    float silencio[kMaxFrames];
    float descarte[kMaxFrames];
    float* inputs[kMaxCanales] = {};
    float* outputs[kMaxCanales] = {};
    char name[kTamNombre] = {};
    // Plug-ins are known to write past the length they are told; the buffer is generous.
    char programName[kTamPrograma] = {};
    bool abierto = false;
};

class CEffectVST : public CEffect, private CanalesVST {
public:
    CEffectVST() = default;
    // Owners may destroy an object without UnInit: the plug-in is closed and the library given
    // back here, once.
    ~CEffectVST() override;

    bool Load(const char* path) override;
    int Process(float* buf, int frames, int clear) override;
    int Init(int, int, int, int rate) override;
    void UnInit() override;
    const char* GetPath() override { return path ? path : ""; }
    const char* GetName() override { return name; }
    void SetName(const char* name) override;
    const char* GetProgramName() override;
    const char* GetParamName(int i) override;
    int GetNumParams() override;
    const char* GetParamDisplay(int i) override;
    const char* GetParamLabel(int i) override;
    void SetParameter(int i, float v) override;
    float GetParameter(int i) override;
    bool IsStereoOut() override { return StereoOut(); }
    bool IsStereoIn() override { return StereoIn(); }
    void SetOn(bool on) override;
    void Panic() override;
    void EditOpen(void* window) override;
    void EditClose() override;
    void EditIdle() override;
    bool HasEditor() override;

private:
    int rate = 0;
    char* path = nullptr;
};

class CSynthVST : public CSynth, private CanalesVST {
public:
    CSynthVST() = default;
    ~CSynthVST() override;

    bool Load(const char* path) override;
    int Process(float* buf, int frames, int clear) override;
    int Init(int, int, int, int rate) override;
    // The path as loaded, without its extension.
    const char* GetPath() override { return path; }
    const char* GetName() override { return name; }
    void SetName(const char* name) override;
    const char* GetProgramName() override;
    const char* GetParamName(int i) override;
    int GetNumParams() override;
    const char* GetParamDisplay(int i) override;
    const char* GetParamLabel(int i) override;
    void SetParameter(int i, float v) override;
    float GetParameter(int i) override;
    bool IsStereoOut() override { return StereoOut(); }
    bool IsStereoIn() override { return StereoIn(); }
    void SetMainsOn(bool on) override;
    void EditOpen(void* window) override;
    void EditClose() override;
    void EditIdle() override;
    bool HasEditor() override;
    void NoteOn(uint8_t note, uint8_t velocity, uint8_t detune) override;
    void NoteOff(uint8_t note) override;

private:
    char path[kTamNombre] = {};
};

// An effect's display name: the file name of the path without its last extension (a dot in
// first place is kept). Cut to fit `tam` bytes.
void NombreEfectoVST(const char* ruta, char* nombre, int tam);
// A synth's stored path (the path without the last extension of its file name) and name (the file
// name of that). False when either does not fit `tam` bytes; the caller's text is not touched.
bool RutaSynthVST(const char* ruta, char* sin, char* nombre, int tam);
