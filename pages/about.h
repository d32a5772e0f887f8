// The about page: an animated picture made by a table-driven texture effect, a line of text that
// rides a moving wave, small bars that rise with the master level, and an exit button.
#pragma once

#include <cstdint>
#include <vector>

#include "pages/fondo.h"
#include "shell/botones.h"

class CEnvMenuAbout : public CEnvMenuFondo {
public:
    // The effect frame, and the surface (skin bitmap 47) it is shown through at (84, 70).
    static constexpr int kAnchoSalida = 342;
    static constexpr int kAltoSalida = 104;
    static constexpr int kXSalida = 84;
    static constexpr int kYSalida = 70;
    static constexpr int kBitmapSalida = 47;
    // Data pack files: per output pixel (texture column, texture row, reserved) bytes; and a
    // 256 x 256 texture of 4-byte pixels (red, green, blue, unused).
    static constexpr const char* kFicheroTabla = "data\\abouttable.raw";
    static constexpr const char* kFicheroTextura = "data\\abouttexture.raw";
    static constexpr uint32_t kTamTabla = kAnchoSalida * kAltoSalida * 3;
    static constexpr int kLadoTextura = 256;
    static constexpr uint32_t kTamTextura = kLadoTextura * kLadoTextura * 4;

    CEnvMenuAbout() : CEnvMenuFondo(19, 20, 0, 0) {}
    // Background, then the effect frame (table and texture are loaded on the first call).
    void DrawFon() override;
    // The riding text and the exit button.
    void DrawGra() override;
    // Takes the time for the next frame's text, then the wave line and the level bars.
    void DrawTex() override;

    // The last frame the effect made, row after row (empty before the first DrawFon).
    const std::vector<uint32_t>& DameSalida() const { return salida; }
    uint32_t DameU() const { return u; }

private:
    std::vector<uint32_t> salida;
    std::vector<uint8_t> tabla;
    std::vector<uint32_t> textura;
    uint32_t u = 0;  // texture column offset; follows the clock
    uint32_t v = 0;  // texture row offset; stays 0
    bool primeravez = true;
};

// Milliseconds taken by the page's DrawTex and used by the next frame's DrawGra.
extern uint32_t g_dwScrollPos;
// The text that scrolls along the wave.
extern const char* const TextoScrollAbout;

// Height of the wave at pixel column x and time t (ms).
int OndaAbout(int x, uint32_t t);
// How far, 0 to 16 pixels, the text and the lines have moved left within the current 128 ms.
int DesplazamientoAbout(uint32_t t);
// Nineteen characters of the text, one every 17 pixels from x 92, riding the wave; the text
// advances one character every 128 ms and wraps around.
void DrawScroll(const char* texto, uint32_t t);
// Eighteen pieces of grey line along the wave, and under each piece a stack of level bars when
// the master level reaches its column.
void DrawScrollLines(const char* texto, uint32_t t);

int Menu1About(C_ParamBotones* params);
