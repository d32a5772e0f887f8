// The signal code of the four audio effect libraries (flanger, chorus, echo, delay) and the frame
// they share. Each library links this code and exports it through fx_export.cpp; the tests use it
// directly. Every object owns its delay line and LFO, so two slots holding the same effect never
// share audio state.
#pragma once

#include <cstdint>

#include "plugins/fx/fxplugin.h"

enum TipoEfectoFX { kFxFlanger = 0, kFxChorus = 1, kFxEcho = 2, kFxDelay = 3 };

struct FilaParamFX {
    const char* nombre;
    const char* unidad;
    float defecto;
    // Text: value x escala with "%f"; 0 means the LFO shape words instead.
    float escala;
};

// The library side of the interface: parameter table, values and texts. The effects add Reset
// and Process.
class CFXBase : public CFXPlugin {
public:
    int Init(int* rate) override;
    void Close() override {}
    int GetNumParams() override { return numparams; }
    float GetParam(int i) override;
    void SetParam(int i, float v) override;
    const char* GetParamName(int i) override;
    const char* GetParamText(int i) override;
    const char* GetParamUnit(int i) override;
    const char* GetName() override { return nombre; }

    TipoEfectoFX Tipo() const { return tipo; }

protected:
    CFXBase(TipoEfectoFX tipo, const char* nombre, const FilaParamFX* tabla, int numparams);
    ~CFXBase() = default;

    // A stored value as Process uses it: stored modules may carry anything, so NaN reads as 0
    // and the rest is held to 0..1. GetParam still answers what was stored.
    float Lee(int i) const;

    static constexpr int kMaxParams = 5;

private:
    TipoEfectoFX tipo;
    const char* nombre;
    const FilaParamFX* tabla;
    int numparams;
    float valores[kMaxParams];
    char texto[256];
};

// The flanger's and chorus's oscillator. The phase runs inside one period so that it never
// overflows however long the effect plays.
class CLfoFX {
public:
    void Reset() { fase = 0.0; }
    // Takes the call's parameters; a period of 0 (frequency 0) holds the output at 0.
    void Prepara(float frecuencia, float forma);
    float Valor() const;
    void Avanza();

private:
    double fase = 0.0;
    float periodo = 0.0f;
    bool triangulo = true;
};

// Value whose exponent bits are all zero (zero or denormal) -> 0.
float FlushFX(float v);

CFXPlugin* CreaEfectoFX(TipoEfectoFX tipo);
void DestruyeEfectoFX(CFXPlugin* objeto);

// The effects' names and parameter tables, for the tests and the exports.
const char* NombreEfectoFX(TipoEfectoFX tipo);
const FilaParamFX* TablaEfectoFX(TipoEfectoFX tipo, int* numparams);
