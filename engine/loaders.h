// Loader interfaces for songs, samples and instruments. Loader objects are made for one load
// and deleted after it.
#pragma once

#include <cstdint>

class C_Cancion;
class C_Sample;
class C_Instrumento;

// The caller's record of what a load could not do (plug-ins that could not be loaded, ...).
struct TLoaderModsError {
    static constexpr int kMaxTextos = 20;
    int32_t count = 0;
    char texts[kMaxTextos][256] = {};

    // Adds a message (cut to 255 characters); ignored once 20 are held.
    void Anyade(const char* texto);
};

class C_LoaderMods {
public:
    virtual ~C_LoaderMods() = default;
    virtual C_Cancion* Load(const char* path, TLoaderModsError* errors) = 0;
    virtual bool Is(const char* path) = 0;
    virtual bool NEWChunksFound() { return false; }
    virtual int GetNumErrors() { return 0; }
    virtual const char* GetStrError(int) { return nullptr; }
};

class C_LoaderSamples {
public:
    virtual ~C_LoaderSamples() = default;
    virtual C_Sample* Load(const char* path) = 0;
    virtual bool Is(const char* path) = 0;
    // The sample rate found by the last Load; 0 when the format has none.
    virtual int GetFreq() { return 0; }
};

class C_LoaderInstruments {
public:
    virtual ~C_LoaderInstruments() = default;
    virtual C_Instrumento* Load(const char* path) = 0;
    virtual bool Is(const char* path) = 0;
};
