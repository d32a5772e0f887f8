// Bitmap fonts that print by writing pixels straight into the locked screen. Each font is cut
// once per video mode from a glyph picture of the skin into per-glyph lists of offsets for the
// screen's pitch and depth, so printing a character is only pointer additions and stores.
#pragma once

#include <cstdint>

class CSuperFile;

class CFastFont {
public:
    static constexpr int kMaxPuntos = 256;
    static constexpr int kAltoGlifo = 16;
    static constexpr uint32_t kTamBufferTrabajo = 960000;

    struct Punto {
        int32_t offset;  // from the previous point (from the glyph's top-left for the first)
        int32_t largo;   // pixels written there
    };
    struct Glifo {
        uint32_t numpuntos;
        Punto puntos[kMaxPuntos];
        // How far the lit pixels reach: last lit column + 1 and last lit row + 1 (0 when empty).
        uint8_t ancho;
        uint8_t alto;
    };

    // 0 when the font was cut; 1 when its picture cannot be loaded (the font then prints
    // nothing). Glyphs with more than 256 lit pixels keep their first 256.
    int Init(int bpp, int pitch, CSuperFile* pack, const char* nombre, uint8_t anchoglifo, uint8_t avance);
    void Uninit() {}

    void SetColor(uint32_t c) { color = c; }
    void SetVideoPointer(uint8_t* p) { video = p; }
    // The size of the surface behind the video pointer, in pixels (800 x 600 unless set). A
    // character whose cell would reach outside it is left out rather than written past the
    // surface.
    void SetLimites(int ancho, int alto);
    void SetLock(bool l) { bloqueado = l; }
    bool GetLock() const { return bloqueado; }

    void Print(int x, int y, const char* texto);
    void PrintColor(int x, int y, uint32_t color, const char* texto);
    void PrintType(int x, int y, const char* texto, uint32_t cuenta, int color);
    void PrintClip(int x, int y, uint32_t maximo, const char* texto);
    void PrintScroll(int x, int y, uint32_t* estado, uint32_t ancho, const char* texto);

    const Glifo& DameGlifo(unsigned char c) const { return glifos[c]; }
    int DameAnchoGlifo() const { return anchoglifo; }
    int DameAvancePixeles() const { return avancepixeles; }

private:
    // One pass of count characters (NUL included) in one colour for the text at (x, y); the
    // shadow pass writes at (x + 2, y + 1). With `margen` a character must leave the shadow's
    // room inside the surface (both passes of a shadowed print test the same reach).
    void Pasada(int x, int y, const char* texto, uint32_t cuenta, uint32_t color, bool sombra, bool margen);
    // The shadow pass in black, then the text in the given colour.
    void ConSombra(int x, int y, const char* texto, uint32_t cuenta, uint32_t color);

    Glifo glifos[256] = {};
    uint8_t* video = nullptr;
    uint32_t color = 0;
    int pitch = 0;
    uint16_t avance = 0;
    bool bloqueado = false;
    int bpp = 0;
    // Kept beside the cut glyphs so each character can be checked against the surface.
    int anchoglifo = 0;
    int avancepixeles = 0;
    int limiteancho = 800;
    int limitealto = 600;
    int pitchbytes = 0;
};
