// Audio effect libraries that break the contract on purpose, one switch per library, for the
// host tests. Without a switch the library is well formed and writes down every call the host
// makes ("N" GetName, "R" Reset, "I" Init, "P" Process, "D" destroyed) into PruebaRegistro, and
// every parameter call with the index it was asked for into PruebaParametros ("S1 " SetParam,
// "G1 " GetParam, "n1 " GetParamName, "t1 " GetParamText, "u1 " GetParamUnit), also those a
// host should never make: the library has one parameter.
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
std::string parametros;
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
    // Any index reaches the one value, as a careless library would do it.
    float GetParam(int i) override { Anota('G', i); return valor; }
    void SetParam(int i, float v) override { Anota('S', i); valor = v; }
    const char* GetParamName(int i) override { Anota('n', i); return Texto("Level"); }
    const char* GetParamText(int i) override { Anota('t', i); return Texto("x"); }
    const char* GetParamUnit(int i) override { Anota('u', i); return Texto("u"); }
    const char* GetName() override {
        registro += 'N';
        // Longer than the host keeps.
        static const std::string largo = "Test effect " + std::string(300, 'z');
        return largo.c_str();
    }

private:
    static void Anota(char operacion, int i) {
        parametros += operacion;
        parametros += std::to_string(i);
        parametros += ' ';
    }
    static const char* Texto(const char* t) {
#if defined(VX_PRUEBA_TEXTOS_NULOS)
        (void)t;
        return nullptr;
#else
        return t;
#endif
    }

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

EXPORTA const char* PruebaParametros() { return parametros.c_str(); }
}
