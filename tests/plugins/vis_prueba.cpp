// Stand-in visual effect and game libraries for the host tests. Each library logs what the host
// asks of its objects ("G" made, "I" Init, "F" Free, "R" Reset, "D" a drawn frame) and reads
// back through its own exports; the build picks the kind with the defines below.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugins/vis/visualfx.h"

#if defined(_WIN32)
#define EXPORTA extern "C" __declspec(dllexport)
#else
#define EXPORTA extern "C" __attribute__((visibility("default")))
#endif

static std::string eventos;

// A program that runs a library of these in its own process is watched through a file named by
// VX_PRUEBA_EVENTOS: the events except the frames, and each change of the keys read.
static void AlFichero(const std::string& texto) {
    const char* ruta = std::getenv("VX_PRUEBA_EVENTOS");
    if (!ruta || !ruta[0]) return;
    if (FILE* f = std::fopen(ruta, "a")) {
        std::fputs(texto.c_str(), f);
        std::fclose(f);
    }
}
static void Anota(const char* e) {
    eventos += e;
    if (e[0] != 'D') AlFichero(e);
}

#if defined(VX_PRUEBA_VISUAL)
#ifndef VX_PRUEBA_FORMATO
#define VX_PRUEBA_FORMATO 1
#endif
class CVisualPrueba : public CVisualFX {
public:
    int Init() override {
        Anota("I");
#if defined(VX_PRUEBA_INIT_FALLA)
        return 1;
#else
        pixelformat = VX_PRUEBA_FORMATO;
        // Red in either format.
        pixeles.assign(kAnchoVisualFX * kAltoVisualFX, VX_PRUEBA_FORMATO == 2 ? 0x000000FFu : 0x00FF0000u);
        return 0;
#endif
    }
    void Free() override {
        Anota("F");
        pixeles.clear();
    }
    const uint32_t* Render(int, const float*) override {
        Anota("D");
        return pixeles.empty() ? nullptr : pixeles.data();
    }
    void Notify(int) override { Anota("N"); }

    std::vector<uint32_t> pixeles;
};

EXPORTA CVisualFX* GetVisualFX() {
    Anota("G");
#if defined(VX_PRUEBA_SIN_OBJETO)
    return nullptr;
#else
    return new CVisualPrueba;
#endif
}
#endif

#if defined(VX_PRUEBA_JUEGO)
static uint32_t teclas = 0;

class CGamePrueba : public CGame {
public:
    int Init() override {
        Anota("I");
        pixeles.assign(kAnchoGame * kAltoGame, 0x00ABCDEFu);
        return 0;
    }
    void Free() override { Anota("F"); }
    const uint32_t* Render(CGameKeys* k) override {
        Anota("D");
        const uint32_t antes = teclas;
        teclas = 0;
        // Key numbers 0 to 21: the two outside the range must never read as pressed.
        for (int i = 0; i <= 21; ++i)
            if (k && k->GetKey(i)) teclas |= 1u << i;
        if (teclas != antes) {
            char texto[16];
            std::snprintf(texto, sizeof texto, "K%X.", static_cast<unsigned>(teclas));
            AlFichero(texto);
        }
        return pixeles.data();
    }
    void Reset() override { Anota("R"); }

    std::vector<uint32_t> pixeles;
};

// Only the second name the host looks for.
EXPORTA CGame* _GetGame() {
    Anota("G");
    return new CGamePrueba;
}

EXPORTA uint32_t PruebaTeclas() { return teclas; }
#endif

EXPORTA const char* PruebaEventos() { return eventos.c_str(); }
EXPORTA void PruebaBorraEventos() { eventos.clear(); }
