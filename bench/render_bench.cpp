// Song render speed: loads a module through the replayer's song chain and renders it with the
// engine's own WAV renderer at 44100 Hz and 16 bits, the way the disk page saves a song as WAV,
// through the test platform (no device, no timer).
//   render_bench MODULE OUT.wav
// The last line printed is "rendered S s of audio in W s: R x real time".

#include <chrono>
#include <cstdio>

#include "engine/loaders.h"
#include "engine/render.h"
#include "engine/sndplayer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODULE OUT.wav\n", argc > 0 ? argv[0] : "render_bench");
        return 2;
    }
    constexpr uint32_t kRate = 44100;
    C_SndPlayer sp;
    if (sp.Init(nullptr, 2, 0, nullptr, kRate) != 0) {
        std::fprintf(stderr, "render_bench: the replayer could not start\n");
        return 1;
    }
    bool nuevos = false;
    TLoaderModsError err;
    C_Cancion* song = sp.LoadSong(argv[1], nuevos, &err);
    if (!song) {
        std::fprintf(stderr, "render_bench: cannot load %s: %s\n", argv[1],
                     err.count > 0 ? err.texts[0] : "unknown error");
        sp.UnInit();
        return 1;
    }
    sp.ActivaCancion(song);

    CSaverSongWAV::TData datos;
    datos.rate = kRate;
    datos.bits = 16;
    CSaverSongWAV saver;
    sp.SetMixerEngine(false);
    const auto inicio = std::chrono::steady_clock::now();
    const int r = saver.Save(argv[2], song, &datos);
    const auto fin = std::chrono::steady_clock::now();
    if (r != 0) {
        std::fprintf(stderr, "render_bench: cannot render to %s: %s\n", argv[2], saver.DameError());
        sp.UnInit();
        return 1;
    }
    const double segundos = static_cast<double>(saver.DameFrames()) / kRate;
    const double pared = std::chrono::duration<double>(fin - inicio).count();
    std::printf("song: %s (%s)\n", argv[1], song->DameNombre());
    if (saver.AcaboPorRepeticion()) std::printf("the song jumps back; rendered up to where it repeats\n");
    std::printf("rendered %.2f s of audio in %.3f s: %.1f x real time\n", segundos, pared,
                pared > 0.0 ? segundos / pared : 0.0);
    sp.UnInit();
    return 0;
}
