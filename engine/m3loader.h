// Reader of the native chunked formats: songs (".vqm") and single instruments (".vqi"), in
// every chunk version the format has had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/bytes.h"
#include "engine/loaders.h"

class C_Cancion;
class C_Instrumento;

class C_LoaderM3 : public C_LoaderMods {
public:
    // A new song repaired with C_Cancion::Revisar, or null when the file cannot be read or does
    // not start with the native header. Plug-ins that cannot be loaded are reported in errors
    // (which may be null).
    C_Cancion* Load(const char* path, TLoaderModsError* errors) override;
    bool Is(const char* path) override;
    bool NEWChunksFound() override { return nuevoschunks != 0; }

    // Fills the song being loaded: 0 success, 1 when the file cannot be opened, 2 when it does
    // not start with the native header.
    int LoadModule(const char* path);

    // An instrument file (either generation of it), repaired with C_Instrumento::Revisar; null
    // when it cannot be read or is of no known kind.
    C_Instrumento* LoadInstrument(const char* path);

    // The same readers over bytes already in memory.
    C_Cancion* LoadDesdeMemoria(const uint8_t* datos, size_t tam, TLoaderModsError* errors);
    C_Instrumento* LoadInstrumentDesdeMemoria(const uint8_t* datos, size_t tam);

    // Rate handed to the plug-in loaders; the replayer passes its own.
    void PonSampleRate(int rate) { samplerate = rate; }

    // A string: bytes up to the NUL, or up to the end of the data when there is none.
    static std::string LoadStr(CLectorBytes& r);
    // Chunk headers: (type << 16 | version, length) and the 16-bit form of channel blocks.
    // False when the data ends before the header does.
    static bool ReadChunkHeader(CLectorBytes& r, uint32_t& id, uint32_t& longitud);
    static bool ReadChunkHeaderW(CLectorBytes& r, uint16_t& id, uint16_t& longitud);

private:
    int LeeModulo(CLectorBytes& r);
    void LeeInfo(CLectorBytes& r, int version);
    void LeePatrones(CLectorBytes& r);
    void LeePatron(CLectorBytes& r);
    void LeeCanal(CLectorBytes& r, class C_Patron* patron);
    void LeeInstrumentos(CLectorBytes& r);
    // Body of an instrument of version 1 to 4 with its nested sub-chunks.
    void LeeCuerpoInstrumento(CLectorBytes& r, C_Instrumento* ins, int version);
    void LeeSubchunksInstrumento(CLectorBytes& r, C_Instrumento* ins);
    void LeeSample(CLectorBytes& r, C_Instrumento* ins);
    void LeeEnvelope(CLectorBytes& r, C_Instrumento* ins, int version);
    void LeeSynthInstrumento(CLectorBytes& r, C_Instrumento* ins);
    void LeeEfectos(CLectorBytes& r);
    void LeeEfecto(CLectorBytes& r, int version);
    void LeeMixer(CLectorBytes& r, int version);
    void LeeSynths(CLectorBytes& r);
    void LeeSynth(CLectorBytes& r);
    void Error(const char* formato, const std::string& texto);

    C_Cancion* cancion = nullptr;
    TLoaderModsError* errores = nullptr;
    uint8_t nuevoschunks = 0;
    int samplerate = 44100;
};
