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

class C_LoaderMOD : public C_LoaderModuloMemoria {
public:
    bool Is(const char* path) override;

    // True when the signature at offset 1080 is one the reader knows.
    static bool EsMOD(const uint8_t* datos, size_t tam);
    // Channels the signature gives; 0 for none.
    static int CanalesFirma(const uint8_t firma[4]);
    // Model note of a period: the first note whose period is not above it; 128 for period 0.
    static uint8_t NotaDePeriodo(uint16_t periodo);

protected:
    C_Cancion* Lee(const uint8_t* datos, size_t tam, std::string& error, std::vector<std::string>& avisos) override;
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
