// Stand-in visual effect and game libraries for the host tests. Each library logs what the host
// asks of its objects ("G" made, "I" Init, "F" Free, "R" Reset, "D" a drawn frame) and reads
// back through its own exports; the build picks the kind with the defines below.
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/vis/visualfx.h"

#if defined(_WIN32)
#define EXPORTA extern "C" __declspec(dllexport)
#else
#define EXPORTA extern "C" __attribute__((visibility("default")))
#endif

static std::string eventos;

#if defined(VX_PRUEBA_VISUAL)
#ifndef VX_PRUEBA_FORMATO
#define VX_PRUEBA_FORMATO 1
#endif
class CVisualPrueba : public CVisualFX {
public:
    int Init() override {
        eventos += "I";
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
        eventos += "F";
        pixeles.clear();
    }
    const uint32_t* Render(int, const float*) override {
        eventos += "D";
        return pixeles.empty() ? nullptr : pixeles.data();
    }
    void Notify(int) override { eventos += "N"; }

    std::vector<uint32_t> pixeles;
};

EXPORTA CVisualFX* GetVisualFX() {
    eventos += "G";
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
        eventos += "I";
        pixeles.assign(kAnchoGame * kAltoGame, 0x00ABCDEFu);
        return 0;
    }
    void Free() override { eventos += "F"; }
    const uint32_t* Render(CGameKeys* k) override {
        eventos += "D";
        teclas = 0;
        // Key numbers 0 to 21: the two outside the range must never read as pressed.
        for (int i = 0; i <= 21; ++i)
            if (k && k->GetKey(i)) teclas |= 1u << i;
        return pixeles.data();
    }
    void Reset() override { eventos += "R"; }

    std::vector<uint32_t> pixeles;
};

// Only the second name the host looks for.
EXPORTA CGame* _GetGame() {
    eventos += "G";
    return new CGamePrueba;
}

EXPORTA uint32_t PruebaTeclas() { return teclas; }
#endif

EXPORTA const char* PruebaEventos() { return eventos.c_str(); }
EXPORTA void PruebaBorraEventos() { eventos.clear(); }
