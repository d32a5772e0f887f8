// The game page and the visual-effect page: each shows what a plug-in loaded from a library draws
// in one frame, and offers the disk page to load another. A build that cannot load such
// libraries (the SDL one) shows the backgrounds and buttons only.
#pragma once

#include <cstdint>

#include "pages/fondo.h"
#include "shell/botones.h"

class CGameKeys2;

// Page 15, section 1, from the top-left corner: the game's picture at (203, 2).
class CEnvMenuFunGame : public CEnvMenuFondo {
public:
    static constexpr int kAnchoJuego = 506;
    static constexpr int kAltoJuego = 242;
    static constexpr int kXJuego = 203;
    static constexpr int kYJuego = 2;

    CEnvMenuFunGame() : CEnvMenuFondo(39, 40, 0, 0) {}
    // Marks the frame as a game frame, lays the background and shows the game's next frame.
    void DrawFon() override;
    void DrawGra() override;
};

// Page 20, section 4, from the top-left corner: the effect's picture at (14, 4).
class CEnvMenuFunVisual : public CEnvMenuFondo {
public:
    static constexpr int kAnchoVisual = 320;
    static constexpr int kAltoVisual = 240;
    static constexpr int kXVisual = 14;
    static constexpr int kYVisual = 4;
    // What the effect is handed: this many left values, then as many right ones.
    static constexpr int kMuestrasCanal = 512;

    CEnvMenuFunVisual() : CEnvMenuFondo(33, 34, 0, 0) {}
    // Lays the background and shows the effect's picture of the last mixed block.
    void DrawFon() override;
    void DrawGra() override;
};

// How the pages reach the loaded game and visual effect. The edit model fills an entry when an
// object of that kind becomes current (C_Editor::PonVisualFX, C_Editor::PonGame) and empties it
// when none is left; an empty entry reads as nothing loaded, which is all the SDL build ever has.
// Pictures are rows top to bottom, one 32-bit pixel each; a null picture leaves the background as
// it is for that frame.
struct TEnlaceFun {
    // The game's next frame (506 x 242, 0x00RRGGBB) from the key state.
    const uint32_t* (*RenderGame)(CGameKeys2* teclas) = nullptr;
    // Starts the game over.
    void (*ResetGame)() = nullptr;
    // The effect's next frame (320 x 240) from 1024 values on the mixer's scale; the first
    // argument is reserved and always 0.
    const uint32_t* (*RenderVisual)(int reservado, const float* muestras) = nullptr;
    // The pixel format the effect's header names: 1 = 0x00RRGGBB, 2 = 0x00BBGGRR. Empty: 1.
    int (*FormatoVisual)() = nullptr;
};
extern TEnlaceFun enlaceFun;

// The game runs (1) or is paused (0): the host sets it to 1 when a game loads; the page's
// Play and Pause buttons set and clear it while a game is loaded. It selects the button only.
extern int juegoactivo;

// Caption of the game page's play button for the current state: "  Play  " or "  Pause ".
const char* TextoBotonJuego();

// The 1024 values handed to the visual effect: for i = 0..511, frame trunc(i x rate / 44100) of
// the stereo block `mezcla` (at most its last frame, 2047; a rate below 0 reads frame 0), its
// left value into muestras[i] and its right value into muestras[512 + i]; a value that is no
// finite number is handed over as 0.
void MuestrasVisual(const float* mezcla, int rate, float* muestras);

int PlayGame(C_ParamBotones* params);
int PauseGame(C_ParamBotones* params);
int ResetGame(C_ParamBotones* params);
// The disk page in game mode (6), over the restored upper layout.
int GotoDiskOpGame(C_ParamBotones* params);
// The disk page in visual-effect mode (5); the section layout is left alone.
int GotoDiskOpVisualFX(C_ParamBotones* params);

// The menu buttons that show and hide the pages.
int Menu1FunGame(C_ParamBotones* params);
int Menu1FunVisual(C_ParamBotones* params);
