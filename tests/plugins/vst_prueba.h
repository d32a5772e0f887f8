// The test plug-in's shared state: what the next "main" hands back, and a log of every call the
// host makes. The test reaches it through the library's "VxPruebaDameEstado" export.
#pragma once

#include <cstdint>

enum VxPruebaTipo : int32_t {
    kLlamadaMain = 0,
    kLlamadaDispatcher = 1,
    kLlamadaProcess = 2,
    kLlamadaEvento = 3,
    kLlamadaSetParameter = 4,
};

struct VxPruebaLlamada {
    int32_t tipo;
    int32_t opcode;
    int32_t index;
    int64_t value;
    float opt;
    int32_t conPtr;
    // Process: frames, channel counts seen, whether the host's lists hold distinct pointers, and
    // the sum of what the inputs past the first two carried (must be silence).
    int32_t frames;
    int32_t entradasIguales;
    int32_t salidasIguales;
    double sumaEntradasExtra;
    // Events: the whole record as the plug-in received it.
    int32_t numEventos;
    int32_t ev[6];
    uint8_t midi[4];
    int8_t detune;
    int8_t offVelocity;
    int8_t reservado1;
    int8_t reservado2;
    // main: what the host answered to the version question.
    int64_t versionHost;
};

struct VxPruebaEstado {
    // Set before the host calls "main".
    int32_t numInputs = 2;
    int32_t numOutputs = 2;
    int32_t categoria = 1;
    int32_t magic = 0x56737450;
    int32_t flags = 0;
    int32_t numParams = 4;
    int32_t devuelveNulo = 0;
    // Only the overwriting process entry.
    int32_t soloReplacing = 0;
    // Characters the plug-in writes as its program name.
    int32_t largoPrograma = 10;
    // Sound only from held notes (a quarter each, on every output, added to the input) in
    // place of the fixed marks of VxPruebaSalida.
    int32_t soloConNotas = 0;

    // State of the plug-in.
    int32_t programa = 0;
    float params[16] = {};
    int32_t vivos = 0;
    int32_t notas = 0;

    static constexpr int kMaxLlamadas = 4096;
    int32_t numLlamadas = 0;
    VxPruebaLlamada llamadas[kMaxLlamadas];
};

using VxPruebaEstadoFn = VxPruebaEstado* (*)();

// What the plug-in's process adds to output channel c for input value x: x + (c + 1) * 1000.
inline float VxPruebaSalida(int canal, float entrada) { return entrada + static_cast<float>((canal + 1) * 1000); }
