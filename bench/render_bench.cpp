// Song render speed: loads a module through the replayer's song chain and renders it with the
// engine's own WAV renderer at 44100 Hz and 16 bits, the way the disk page saves a song as WAV,
// through the test platform (no device, no timer).
//   render_bench MODULE OUT.wav [--interpolation none|linear|cubic]
// Without the option the mixer keeps its default interpolation (the configuration's default).
// The last line printed is "rendered S s of audio in W s: R x real time".

#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/loaders.h"
#include "engine/render.h"
#include "engine/sndplayer.h"

int main(int argc, char** argv) {
    int interpolacion = 0;  // the mixer's default
    if (argc == 5 && std::strcmp(argv[3], "--interpolation") == 0) {
        const char* nombres[] = {"none", "linear", "cubic"};
        const int modos[] = {INTERPOLACION_NINGUNA, INTERPOLACION_LINEAL, INTERPOLACION_CUBICA};
        for (int i = 0; i < 3; i++)
            if (std::strcmp(argv[4], nombres[i]) == 0) interpolacion = modos[i];
    }
    if ((argc != 3 && argc != 5) || (argc == 5 && interpolacion == 0)) {
        std::fprintf(stderr, "usage: %s MODULE OUT.wav [--interpolation none|linear|cubic]\n",
                     argc > 0 ? argv[0] : "render_bench");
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
    if (interpolacion != 0) sp.DameMixer()->SetInterpolation(interpolacion);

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
