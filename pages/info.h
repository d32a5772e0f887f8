// The information panel: order list, tempo, speed, edit step and pattern size, the CPU-load bar
// and the two master scopes.
#pragma once

#include "engine/cancion.h"
#include "pages/fondo.h"
#include "shell/botones.h"

class CEnvMenuInfo : public CEnvMenuFondo {
public:
    // Also hands the keyboard the panel's edit-step, order and pattern steps.
    CEnvMenuInfo();
    // Background, the separator between the scopes and the CPU-load bar.
    void DrawFon() override;
    // Controls and value texts.
    void DrawGra() override;
    // The two master scopes.
    void DrawTex() override;
};

// Limits the panel's buttons keep (BPM and speed as the song's kMinBPM, kMaxBPM and kMaxTempo).
constexpr int kMaxSaltoEdicion = 32;
constexpr int kMaxLargoOrden = 255;
constexpr int kMaxNumPatronOrden = 255;

// Order list: the bar, previous / next position, insert and delete, the pattern number at the
// current position (first word: 1 up, 0 down), the list's length (0 longer, 1 shorter) and the
// restart position (1 up, 0 down).
int PonOrdenPatron(C_ParamBotones* params);
int RetrocedeAntOrdenPatron(C_ParamBotones* params);
int AvanzaSigOrdenPatron(C_ParamBotones* params);
int InsertaPatron(C_ParamBotones* params);
int EliminaPatron(C_ParamBotones* params);
int CambiaOrdenPatActual(C_ParamBotones* params);
int CambiaSongLen(C_ParamBotones* params);
int CambiaRestart(C_ParamBotones* params);
// Tempo, speed and edit step.
int AumentaBPM(C_ParamBotones* params);
int DecrementaBPM(C_ParamBotones* params);
int AumentaSpd(C_ParamBotones* params);
int DecrementaSpd(C_ParamBotones* params);
int AumentaAdd(C_ParamBotones* params);
int DecrementaAdd(C_ParamBotones* params);
// The current pattern: next / previous number, length, expand and shrink.
int AvanzaSigPatron(C_ParamBotones* params);
int RetrocedeAntPatron(C_ParamBotones* params);
int AumentaTamPatron(C_ParamBotones* params);
int DecrementaTamPatron(C_ParamBotones* params);
int ExpandePatron(C_ParamBotones* params);
int DesExpandePatron(C_ParamBotones* params);
