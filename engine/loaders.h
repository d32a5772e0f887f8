// Loader interfaces for songs, samples and instruments. Loader objects are made for one load
// and deleted after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// A song loader that parses a whole file held in memory: reading the file, keeping the song
// until the caller takes it, and reporting the reason of a failure and the warnings of a load.
class C_LoaderModuloMemoria : public C_LoaderMods {
public:
    C_LoaderModuloMemoria() = default;
    ~C_LoaderModuloMemoria() override;
    C_LoaderModuloMemoria(const C_LoaderModuloMemoria&) = delete;
    C_LoaderModuloMemoria& operator=(const C_LoaderModuloMemoria&) = delete;

    // A new song, or null. Why a load failed, and what a successful load had to leave out,
    // goes to the error record when one is given.
    C_Cancion* Load(const char* path, TLoaderModsError* errors) override;

    // 0 success (the song is then QuitaCancion()'s), 1 failure (DameError() says why).
    int LoadModule(const char* path);
    int LoadModule(const uint8_t* datos, size_t tam);

    // The song of the last successful LoadModule; the caller takes it.
    C_Cancion* QuitaCancion();
    const std::string& DameError() const { return error; }
    // Things a successful load could not keep.
    const std::vector<std::string>& DameAvisos() const { return avisos; }

protected:
    // The format's parser: the song, or null with the reason in error.
    virtual C_Cancion* Lee(const uint8_t* datos, size_t tam, std::string& error, std::vector<std::string>& avisos) = 0;

private:
    C_Cancion* cancion = nullptr;
    std::string error;
    std::vector<std::string> avisos;
};
