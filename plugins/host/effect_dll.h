// An effect backed by an audio effect library of our own design (GetVexorFXVersion,
// CreateVexorFX, DestroyVexorFX).
#pragma once

#include "plugins/fx/fxplugin.h"
#include "plugins/host/plugin.h"

class CEffectDLL : public CEffect {
public:
    // At most this many frames go to the library in one call.
    static constexpr int kMaxFrames = 4096;

    CEffectDLL() = default;
    // Owners may destroy an object without UnInit (a failed factory, a refused slot): the
    // library is then released here, once.
    ~CEffectDLL() override;

    bool Load(const char* path) override;
    int Process(float* buf, int frames, int clear) override;
    int Init(int, int, int, int rate) override;
    void UnInit() override;
    const char* GetPath() override;
    const char* GetName() override { return name; }
    void SetName(const char* name) override;
    const char* GetProgramName() override { return ""; }
    const char* GetParamName(int i) override;
    int GetNumParams() override;
    const char* GetParamDisplay(int i) override;
    const char* GetParamLabel(int i) override;
    void SetParameter(int i, float v) override;
    float GetParameter(int i) override;
    bool IsStereoOut() override { return true; }
    bool IsStereoIn() override { return true; }
    void SetOn(bool on) override;

private:
    bool ParamValido(int i);

    void* biblioteca = nullptr;
    GetVexorFXVersionFn version = nullptr;
    CreateVexorFXFn crea = nullptr;
    DestroyVexorFXFn destruye = nullptr;
    char* path = nullptr;
    CFXPlugin* objeto = nullptr;
    int rate = 44100;
    char name[256] = {};
    bool iniciado = false;

    // One for all objects: the mixer runs its effect slots one after another on one thread.
    static float scratch[2 * kMaxFrames];
};
