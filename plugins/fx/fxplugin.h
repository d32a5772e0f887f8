// The object an audio effect library makes for the host. It crosses the library boundary, so its
// table holds exactly these eleven operations in this order: no virtual destructor (it would add
// slots) and single inheritance only. The library that made an object also destroys it.
#pragma once

class CFXPlugin {
public:
    // 0 = ready, anything else = refused.
    virtual int Init(int* rate) = 0;
    virtual void Close() = 0;
    // Clears all audio state; the host calls it whenever it switches the effect on.
    virtual int Reset(int* rate) = 0;
    // Reads and writes 2 x frames interleaved stereo values; in and out never overlap.
    virtual void Process(const float* in, float* out, int frames) = 0;
    virtual int GetNumParams() = 0;
    virtual float GetParam(int i) = 0;
    virtual void SetParam(int i, float v) = 0;
    virtual const char* GetParamName(int i) = 0;
    virtual const char* GetParamText(int i) = 0;
    virtual const char* GetParamUnit(int i) = 0;
    virtual const char* GetName() = 0;

protected:
    ~CFXPlugin() = default;
};

// The three exports of an audio effect library (C linkage, numbered 1, 2, 3 in this order).
extern "C" {
typedef int (*GetVexorFXVersionFn)();
typedef CFXPlugin* (*CreateVexorFXFn)();
typedef void (*DestroyVexorFXFn)(CFXPlugin* object);
}

// The only interface version a host accepts.
constexpr int kVersionVexorFX = 1;
