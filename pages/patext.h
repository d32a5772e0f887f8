// The pattern extension page: the current channel in the 8-channel row format beside two
// columns of bars, each row's volume and the parameter of one chosen pattern effect. Clicking
// or dragging in a column writes the value under the pointer into that row, so ramps can be
// drawn with the mouse; a panel on the right picks the effect.
#pragma once

#include "pages/fondo.h"

struct C_ParamBotones;
struct C_PosBoton;

// The extension page lies over the pattern view's ground and its cursor bar, its own panel on
// the right.
class CEnvMenuPatExt : public CEnvMenuFondo {
public:
    CEnvMenuPatExt() : CEnvMenuFondo(kBitmapFondo, kBitmapPulsado, kXPanel, kYPagina) {}
    void DrawFon() override;
    void DrawGra() override;
    void DrawTex() override {}

    static constexpr int kBitmapFondo = 60;
    static constexpr int kBitmapPulsado = 61;
    static constexpr int kXPanel = 542;
    static constexpr int kYPagina = 248;
    // The two columns as their hot areas lie (edges included).
    static constexpr int kXVolumen1 = 119, kXVolumen2 = 247;
    static constexpr int kXEfecto1 = 256, kXEfecto2 = 512;
    static constexpr int kYColumna2 = 600;
    // Highest effect the page chooses.
    static constexpr int kMaxEfectoElegido = 15;
};

// Names of the pattern effects, as the instrument maps them (index = effect command).
constexpr int kNumNombresPatEfecto = 20;
extern const char* const listpateffects[kNumNombresPatEfecto];
// Names of the MIDI controllers 0 to 127.
constexpr int kNumNombresControlador = 128;
extern const char* const listcontrollers[kNumNombresControlador];

// The effect the page shows, from the edit model, within 0..15.
int DameChanEdEffectIns();

// Effect choice.
int AumentaChanEdEffectIns(C_ParamBotones* params);
int DecrementaChanEdEffectIns(C_ParamBotones* params);
int PonChanEdEffectIns(C_ParamBotones* params);
// The columns: click and drag.
int EscribirVolumen(C_ParamBotones* params);
int EscribirVolumen2(C_ParamBotones* params, int x, int y, C_PosBoton* pos);
int EscribirEfecto(C_ParamBotones* params);
int EscribirEfecto2(C_ParamBotones* params, int x, int y, C_PosBoton* pos);
