// The scopes panel (one oscilloscope per song channel, in two rows, with mute, record-channel and
// MIDI-out indicators and the playing and wall-clock times) and the CPU meter page (the share of
// CPU time of each stage of the mixing pass).
#pragma once

#include <cstdint>

#include "pages/fondo.h"
#include "shell/botones.h"

// The scopes draw over the information panel's background.
class CEnvMenuOscil : public CEnvMenu {
public:
    // Separators and the indicators of every channel.
    void DrawFon() override;
    // Hot areas, channel numbers and the clock line.
    void DrawGra() override;
    // The traces.
    void DrawTex() override;
};

class CEnvMenuCPUScan : public CEnvMenuFondo {
public:
    CEnvMenuCPUScan() : CEnvMenuFondo(23, 24, 0, 0) {}
    // The zone table and " Exit ".
    void DrawGra() override;
};

// Where scope k of a song with `porfila` scopes per row lies: its columns run from x1 to x2 (x2
// excluded from the trace). The left edge of its indicators is x1 - 1.
struct TScope {
    int x1, x2;
};
TScope DameScope(int k, int porfila);

// The rectangle the scopes are drawn in.
constexpr int kScopesX1 = 1, kScopesY1 = 133, kScopesX2 = 343, kScopesY2 = 248;
constexpr int kAnchoScopes = 341;
// Rows: top of the hot rectangle, trace centre, number.
constexpr int kScopeArriba = 133, kScopeMedio = 191, kScopeAbajo = 249;
constexpr int kCentroFila0 = 163, kCentroFila1 = 219;
// How far a trace may leave its centre line.
constexpr int kMaxDesvioTraza = 23;

// The mute value that the next solo gesture gives to all other channels (starts at 1).
extern uint8_t todosactivados;

// Scope click (word 0 = the channel): a right press toggles the channel's recording, a left
// press its mute; a press of one button while the other is held solos the channel, and the next
// such gesture unmutes all channels again. Returns 0.
int ActDesactCanal(C_ParamBotones* params);
