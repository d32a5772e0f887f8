// Extended Module (XM) songs: the reader of the song-loader chain and the writer of the save
// dispatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/loaders.h"

class C_Cancion;

class C_LoaderXM : public C_LoaderMods {
public:
    C_LoaderXM() = default;
    ~C_LoaderXM() override;
    C_LoaderXM(const C_LoaderXM&) = delete;
    C_LoaderXM& operator=(const C_LoaderXM&) = delete;

    // A new song, or null. Why a load failed, and what a successful load had to leave out
    // (sample data cut short), goes to the error record when one is given.
    C_Cancion* Load(const char* path, TLoaderModsError* errors) override;
    bool Is(const char* path) override;

    // 0 success (the song is then DameCancion()), 1 failure (DameError() says why).
    int LoadModule(const char* path);
    int LoadModule(const uint8_t* datos, size_t tam);

    // True when the bytes start with the XM signature.
    static bool EsXM(const uint8_t* datos, size_t tam);

    // The song of the last successful LoadModule; the caller takes it.
    C_Cancion* QuitaCancion();
    const std::string& DameError() const { return error; }
    // Things a successful load could not keep.
    const std::vector<std::string>& DameAvisos() const { return avisos; }

private:
    C_Cancion* cancion = nullptr;
    std::string error;
    std::vector<std::string> avisos;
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
