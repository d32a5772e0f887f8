// Extended Module (XM) songs: the reader of the song-loader chain and the writer of the save
// dispatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/loaders.h"

class C_Cancion;

class C_LoaderXM : public C_LoaderModuloMemoria {
public:
    bool Is(const char* path) override;

    // True when the bytes start with the XM signature.
    static bool EsXM(const uint8_t* datos, size_t tam);

protected:
    C_Cancion* Lee(const uint8_t* datos, size_t tam, std::string& error, std::vector<std::string>& avisos) override;
};

class CSaverXM {
public:
    // Writes the song to path through a temporary file. 0 on success; 1 when the song cannot
    // be written as XM or the file cannot be written (the old file is then left as it was).
    int Save(const char* path, C_Cancion* song);

    // The whole file in memory; false (and a reason in error) when the song does not fit the format.
    static bool Escribe(C_Cancion* song, std::vector<uint8_t>& salida, std::string* error = nullptr);

    const std::string& DameError() const { return error; }

    static constexpr const char* kNombreTracker = "V@xor Tracker";

private:
    std::string error;
};
