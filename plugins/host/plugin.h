// Effect and synth plug-in objects as the engine sees them. The engine, the module format and
// the pages only call these virtual operations; the concrete kinds live in the Windows host.
#pragma once

#include <cstdint>

#include "engine/instrumento.h"
#include "engine/midiout_synth.h"

class CEffect {
public:
    CEffect() = default;
    // Owners call UnInit before destroying; the destructor does not.
    virtual ~CEffect() = default;
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    virtual bool Load(const char* path) = 0;
    // buf holds frames interleaved stereo frames processed in place; clear = 1 means silence in.
    virtual int Process(float* buf, int frames, int clear);
    virtual void Reservado() {}
    // The three leading integers are always 0; the last is the mixer's rate. 0 = ok.
    virtual int Init(int, int, int, int rate) = 0;
    virtual void UnInit() = 0;
    virtual const char* GetPath() = 0;
    virtual const char* GetName();
    virtual void SetName(const char* name);
    virtual void TempoChanged() {}
    virtual const char* GetProgramName();
    virtual const char* GetParamName(int i);
    virtual int GetNumParams();
    virtual const char* GetParamDisplay(int i);
    virtual const char* GetParamLabel(int i);
    virtual void SetParameter(int i, float v);
    virtual float GetParameter(int i);
    virtual bool IsStereoOut();
    virtual bool IsStereoIn();
    virtual void SetOn(bool on);
    virtual void Panic() {}
    virtual void EditOpen(void* window);
    virtual void EditClose() {}
    virtual void EditIdle() {}
    virtual bool HasEditor();

    bool on = false;
    float gain = 0.8f;
    float balance = 0.5f;
    bool mute = false;
};

class CSynth {
public:
    static constexpr int kTamBuffer = 4096;  // 2048 interleaved stereo frames

    // Send i of the mixer strip feeds effect slot i.
    CSynth();
    virtual ~CSynth() = default;
    CSynth(const CSynth&) = delete;
    CSynth& operator=(const CSynth&) = delete;

    virtual bool Load(const char* path) = 0;
    // Renders nothing and returns 0 while the skip flag is set.
    virtual int Process(float* buf, int frames, int clear);
    virtual void Reservado1() {}
    // The kinds bind the MIDI adapter to themselves here. 0 = ok.
    virtual int Init(int, int, int, int rate) = 0;
    virtual const char* GetPath();
    virtual const char* GetName();
    virtual void SetName(const char* name);
    virtual void Reservado2() {}
    virtual const char* GetProgramName();
    virtual const char* GetParamName(int i);
    virtual int GetNumParams();
    virtual const char* GetParamDisplay(int i);
    virtual const char* GetParamLabel(int i);
    virtual void SetParameter(int i, float v);
    virtual float GetParameter(int i);
    virtual bool IsStereoOut();
    virtual bool IsStereoIn();
    virtual void SetMainsOn(bool on);
    virtual void EditOpen(void* window);
    virtual void EditClose() {}
    virtual void EditIdle() {}
    virtual bool HasEditor();
    virtual void NoteOn(uint8_t note, uint8_t velocity, uint8_t detune);
    virtual void NoteOff(uint8_t note);
    virtual void SetOn(bool skip);
    virtual bool IsOn();

    C_DrvMIDIOutSynth* DameMIDIOut() { return &midiout; }

    bool skip = false;
    bool mains = false;
    float buffer[kTamBuffer] = {};
    C_DrvMIDIOutSynth midiout;
    bool muted = false;
    C_InstrEf envios[kNumEnviosInstr];
    float balance = 0.5f;
    float gain = 1.0f;
    bool waveout = true;
    bool subgrupos[kNumSubGrupos] = {};
};

// Turn a library path into a live object; null when nothing could be loaded. Only the Windows
// build hosts plug-ins: elsewhere both always answer null.
CEffect* LoadEffect(const char* path, int rate);
CSynth* LoadSynth(const char* path, int rate);
// The same for a path read from a song or instrument file: the library is looked up by its file
// name in the trusted plug-in folders only (plugins/host/rutasplugin.h).
CEffect* LoadEffectGuardado(const char* path, int rate);
CSynth* LoadSynthGuardado(const char* path, int rate);
