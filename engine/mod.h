// Classic four-byte-cell modules (MOD): the reader of the song-loader chain and the writer of
// the save dispatch. Each MOD sample is an instrument holding that sample in slot 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/loaders.h"

class C_Cancion;

// Amiga period of each model note (0 for notes without one: 96 and above, empty, key-off).
extern const uint16_t PeriodosMOD[130];

class C_LoaderMOD : public C_LoaderMods {
public:
    C_LoaderMOD() = default;
    ~C_LoaderMOD() override;
    C_LoaderMOD(const C_LoaderMOD&) = delete;
    C_LoaderMOD& operator=(const C_LoaderMOD&) = delete;

    // A new song, or null. Why a load failed, and what a successful load had to leave out
    // (sample data cut short), goes to the error record when one is given.
    C_Cancion* Load(const char* path, TLoaderModsError* errors) override;
    bool Is(const char* path) override;

    // 0 success (the song is then QuitaCancion()'s), 1 failure (DameError() says why).
    int LoadModule(const char* path);
    int LoadModule(const uint8_t* datos, size_t tam);

    // True when the signature at offset 1080 is one the reader knows.
    static bool EsMOD(const uint8_t* datos, size_t tam);
    // Channels the signature gives; 0 for none.
    static int CanalesFirma(const uint8_t firma[4]);
    // Model note of a period: the first note whose period is not above it; 128 for period 0.
    static uint8_t NotaDePeriodo(uint16_t periodo);

    C_Cancion* QuitaCancion();
    const std::string& DameError() const { return error; }
    const std::vector<std::string>& DameAvisos() const { return avisos; }

private:
    C_Cancion* cancion = nullptr;
    std::string error;
    std::vector<std::string> avisos;
};

class CSaverMOD {
public:
    // Writes the song to path through a temporary file. 0 on success; 1 when the file cannot
    // be written (the old file is then left as it was).
    int Save(const char* path, C_Cancion* song);

    // The whole file in memory; false without a song.
    static bool GrabaCabecera(C_Cancion* song, std::vector<uint8_t>& salida);

    static constexpr int kMaxCanalesMOD = 32;
    static constexpr int kSamplesMOD = 31;
};
