// The instrument filter page: the current instrument's filter (on or off, its kind, the cut-off
// and the oscillator that moves the cut-off from note to note) with the cut-off and Q envelope
// panels.
#pragma once

#include "shell/botones.h"
#include "shell/entorno.h"

class CEnvMenuInstrEdExt2 : public CEnvMenu {
public:
    void DrawFon() override;
    void DrawTex() override;
    void DrawGra() override;
};

// The settings' ranges.
constexpr float kCutoffMaximo = 10000.0f;
constexpr float kOscFrecMinima = 1.0f;
constexpr float kOscFrecMaxima = 100.0f;
constexpr int kFormasLFO = 6;  // 0 none, 1 cosine, 2 square, 3 saw, 4 reverse saw, 5 random

// What the filter of a kind (1 to 8) calls itself (0) and its two parameters (1 and 2), as the
// mixer's voice filters answer; "None" for a kind outside 1..8.
const char* NombreFiltroInstr(int tipo, int cual);

// Opens and closes the page (menu grid button and the page's Exit); answers 0.
int Menu1InstrEdExt2(C_ParamBotones* p);

// The callbacks. The steppers read their direction from word 1 of the record: 1 "+", 0 "-".
int ActDesacFiltroInstrEdExt2(C_ParamBotones* p);
int IncDecFilterInstrEdExt2(C_ParamBotones* p);
int IncDecCutoffIns(C_ParamBotones* p);
int PonCutoffIns(C_ParamBotones* p);
int IncDecCutoffAmpIns(C_ParamBotones* p);
int PonCutoffAmpIns(C_ParamBotones* p);
int IncDecCutoffOscFreqIns(C_ParamBotones* p);
int PonCutoffOscFreqIns(C_ParamBotones* p);
// Word 0: the oscillator shape (0 to 5).
int CambiaLFOType(C_ParamBotones* p);
