// Rendering the active song into a stereo PCM WAV file through the replayer and the mixer, and
// the one dispatch every song save goes through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/bytes.h"

class C_Cancion;

// Format numbers of C_SaverMods::Save.
enum FormatoGrabacion : unsigned char {
    GRABA_M3 = 2,
    GRABA_XM = 3,
    GRABA_MOD = 4,
    GRABA_MIDI = 5,
    GRABA_WAV = 6,
};

class CSaverSongWAV {
public:
    struct TData {
        uint32_t rate = 44100;  // Hz
        uint32_t bits = 16;     // 8, 16 or 32 per value
    };
    // Rates a render accepts: the mixer's pitch steps and the header's byte rate stay in range.
    static constexpr uint32_t kMinRate = 1000;
    static constexpr uint32_t kMaxRate = 768000;
    // Largest data size the 32-bit size fields of a WAV file can describe (RIFF size = 36 + it).
    static constexpr uint64_t kMaxDatosWAV = 0xFFFFFFFFull - 36;

    // Renders the replayer's active song (song must be that song, or null for it) into path,
    // streaming into a temporary file that replaces the target once complete. 0 on success. 1, with nothing written and the old file kept, when the setting is missing
    // or out of range, there is no replayer or song, the file would exceed what a WAV file can
    // describe, or it cannot be written. The replayer is left stopped at its old rate.
    int Save(const char* path, C_Cancion* song, TData* data);
    // The same render into memory (the whole file).
    int Renderiza(C_Cancion* song, TData* data, std::vector<uint8_t>& salida);

    // The two halves of the file: the header (sizes patched at the end) and the mixed values.
    // GrabaRAW answers false when the render had to be given up.
    void GrabaCabecera();
    bool GrabaRAW();

    const char* DameError() const { return error.c_str(); }
    // Stereo frames written by the last render.
    uint64_t DameFrames() const { return frames; }
    // Whether the last render ended because the song came back to a row it had played in the
    // same state (a jump backwards) rather than at the end of its order list.
    bool AcaboPorRepeticion() const { return repeticion; }

    // Test hook: the largest data size a render may produce; 0 restores kMaxDatosWAV.
    static void PonLimiteDatos(uint64_t bytes);

private:
    // Converts and appends frames of the mixing buffer to the file or to memory; false when the
    // limit would be passed or the file cannot be written.
    bool Anyade(const float* mezcla, int nframes);
    // Checks the setting and the song; false with the reason in error.
    bool Valida(C_Cancion* song, const TData* data);
    // The render behind Save (into fichero) and Renderiza (into memory).
    int Render(C_Cancion* song, TData* data, CFicheroTemporal* fichero);

    C_Cancion* cancion = nullptr;
    CFicheroTemporal* salidafichero = nullptr;
    CEscritorBytes escritor;
    TData datos;
    uint32_t tamriff = 0;
    uint32_t tamfmt = 16;
    uint32_t tamdatos = 0;
    uint64_t frames = 0;
    bool repeticion = false;
    std::string error;
};

class C_SaverMods {
public:
    // 0 success, 1 failure. Formats 2 (native), 3 (XM), 4 (MOD) and 6 (WAV render, extra is a
    // CSaverSongWAV::TData*) run their writer; 5 (MIDI export, not implemented) writes an empty
    // file; any other number fails without touching the file system.
    int Save(const char* path, unsigned char format, C_Cancion* song, void* extra);

    // One format each, on the path, song and extra of the last Save call.
    int SaveAsM3();
    int SaveAsXM();
    int SaveAsMOD();
    int SaveAsMID();
    int SaveAsWAV();

    const char* DameError() const { return error.c_str(); }

private:
    std::string path;
    C_Cancion* cancion = nullptr;
    void* extra = nullptr;
    std::string error;
};
