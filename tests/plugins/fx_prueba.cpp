// Audio effect libraries that break the contract on purpose, one switch per library, for the
// host tests. Without a switch the library is well formed and writes down every call the host
// makes ("N" GetName, "R" Reset, "I" Init, "P" Process, "D" destroyed) into PruebaRegistro.
#include <cstring>
#include <new>
#include <string>

#include "plugins/fx/fxplugin.h"

#if defined(_WIN32)
#define EXPORTA __declspec(dllexport)
#else
#define EXPORTA __attribute__((visibility("default")))
#endif

#ifndef VX_PRUEBA_VERSION
#define VX_PRUEBA_VERSION 1
#endif

namespace {

std::string registro;
// What the last Process call read, for the silence test.
float ultimaentrada[8];

class CPrueba final : public CFXPlugin {
public:
    int Init(int*) override { registro += 'I'; return 0; }
    void Close() override { registro += 'C'; }
    int Reset(int*) override { registro += 'R'; return 0; }
    void Process(const float* in, float* out, int frames) override {
        registro += 'P';
        std::memcpy(ultimaentrada, in, sizeof(float) * (frames < 4 ? 2 * frames : 8));
        for (int i = 0; i < 2 * frames; i++) out[i] = in[i] * 2.0f;
    }
    int GetNumParams() override { return 1; }
    float GetParam(int) override { return valor; }
    void SetParam(int, float v) override { valor = v; }
    const char* GetParamName(int) override { return "Level"; }
    const char* GetParamText(int) override { return "x"; }
    const char* GetParamUnit(int) override { return "u"; }
    const char* GetName() override {
        registro += 'N';
        // Longer than the host keeps.
        static const std::string largo = "Test effect " + std::string(300, 'z');
        return largo.c_str();
    }

private:
    float valor = 0.25f;
};

}  // namespace

extern "C" {

EXPORTA int GetVexorFXVersion() { return VX_PRUEBA_VERSION; }

EXPORTA CFXPlugin* CreateVexorFX() {
#if defined(VX_PRUEBA_SIN_OBJETO)
    return nullptr;
#else
    return new (std::nothrow) CPrueba;
#endif
}

#if !defined(VX_PRUEBA_SIN_DESTROY)
EXPORTA void DestroyVexorFX(CFXPlugin* object) {
    registro += 'D';
    delete static_cast<CPrueba*>(object);
}
#endif

EXPORTA const char* PruebaRegistro() { return registro.c_str(); }

EXPORTA const float* PruebaUltimaEntrada() { return ultimaentrada; }
}
