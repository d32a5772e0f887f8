/*
 * Draws the banners and icons on CLienzo canvases and turns each into a complete Windows file in
 * memory. FicherosBanners drives it all: a DibujaBanner result goes through BMP, a DibujaIcono
 * result through ICO, and the bytes are paired with a file name. Both drawing functions lay down
 * the ground first and the text last, since later pixels replace earlier ones. Nothing is shared
 * between calls, and an unusable size gives an empty byte vector.
 */
#include "assets/gen/banners.h"

#include "assets/gen/fuentes.h"
#include "engine/bytes.h"

namespace {

// A font canvas is one glyph wide with the glyphs stacked by character code, so 'A' (65) starts at
// row 65 * 16 = 1040.
constexpr int kAltoGlifo = 16;
constexpr char kProducto[] = "V@xor Tracker";

// Writes with the skin's font: every lit pixel of glyph c takes the colour.
int Escribe(CLienzo& l, const CLienzo& fuente, int x, int y, const std::string& t, uint8_t r, uint8_t g, uint8_t b) {
    const int ancho = fuente.Ancho();
    // Unsigned, because a negative char would give a negative row in the font.
    for (unsigned char c : t) {
        for (int j = 0; j < kAltoGlifo; j++) {
            for (int i = 0; i < ancho; i++) {
                const uint8_t* p = fuente.Pixel(i, c * kAltoGlifo + j);
                if (p && p[1] > 128) l.Pon(x + i, y + j, r, g, b);
            }
        }
        x += ancho;
    }
    return x;
}

void Fondo(CLienzo& l) {
    const int w = l.Ancho(), h = l.Alto();
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            // A diagonal sweep from deep blue to violet, with faint pattern rows like a tracker's.
            const int t = (x * 64) / (w > 0 ? w : 1) + (y * 32) / (h > 0 ? h : 1);
            // Every sixth row is 12 brighter. With t at most 63 + 31 = 94 the blue peaks at 70 +
            // 94 + 12 = 176, so no channel wraps.
            const uint8_t fila = (y % 6 == 0) ? 12 : 0;
            l.Pon(x, y, static_cast<uint8_t>(20 + t / 2 + fila), static_cast<uint8_t>(24 + fila),
                  static_cast<uint8_t>(70 + t + fila));
        }
    }
    for (int x = 0; x < w; x++) {
        l.Pon(x, 0, 150, 170, 230);
        l.Pon(x, h - 1, 10, 10, 30);
    }
    // The columns come after the rows and so decide the corners: top right ends dark, bottom left
    // light.
    for (int y = 0; y < h; y++) {
        l.Pon(0, y, 150, 170, 230);
        l.Pon(w - 1, y, 10, 10, 30);
    }
}

}  // namespace

CLienzo DibujaBanner(int ancho, int alto, const std::string& linea) {
    CLienzo l(ancho, alto);
    if (ancho <= 0 || alto <= 0) return l;
    Fondo(l);
    const int producto = static_cast<int>(sizeof kProducto - 1);
    // The widest font whose name still leaves a margin.
    int anchoGrande = 12;
    // Widest first, so the first fit wins. With 13 characters a width of 200 takes 14 (14 * 13 +
    // 16 = 198) and 468 takes 20; below 172 nothing fits and 12 stays.
    for (int a : {20, 16, 14, 12}) {
        if (a * producto + 16 <= ancho) {
            anchoGrande = a;
            break;
        }
    }
    const CLienzo grande = DibujaFuente(anchoGrande, true);
    const CLienzo pequena = DibujaFuente(7);
    // Centres two text rows of 16: a height of 46 gives 7, and the small line then starts at 7 +
    // 16 + 2 = 25.
    const int yGrande = (alto - 2 * kAltoGlifo) / 2;
    const int xGrande = (ancho - anchoGrande * producto) / 2;
    // The dark copy, one pixel down and right, must come first so that the light one covers it.
    Escribe(l, grande, xGrande + 1, yGrande + 1, kProducto, 8, 8, 20);
    Escribe(l, grande, xGrande, yGrande, kProducto, 240, 236, 200);
    const int xLinea = (ancho - pequena.Ancho() * static_cast<int>(linea.size())) / 2;
    Escribe(l, pequena, xLinea, yGrande + kAltoGlifo + 2, linea, 170, 210, 255);
    return l;
}

CLienzo DibujaIcono(char letra, uint8_t r, uint8_t g, uint8_t b) {
    CLienzo l(32, 32);  // transparent outside the cap
    l.Rect(3, 3, 26, 26, 30, 30, 40);
    l.Rect(2, 2, 26, 26, r, g, b);
    // Halving and adding 100 pulls each channel toward 200 and cannot pass 227: 70 becomes 135,
    // 200 stays 200.
    l.Rect(5, 4, 20, 20, static_cast<uint8_t>(r / 2 + 100), static_cast<uint8_t>(g / 2 + 100),
           static_cast<uint8_t>(b / 2 + 100));
    const CLienzo fuente = DibujaFuente(16, true);
    Escribe(l, fuente, 7, 7, std::string(1, letra), 20, 20, 40);
    return l;
}

std::vector<uint8_t> BMP(const CLienzo& l) {
    const int w = l.Ancho(), h = l.Alto();
    if (w <= 0 || h <= 0) return {};
    // Rounds the row up to a multiple of four: 5 pixels are 15 bytes, stored as 16.
    const uint32_t fila = static_cast<uint32_t>((w * 3 + 3) & ~3);
    const uint32_t datos = fila * static_cast<uint32_t>(h);
    CEscritorBytes e;
    e.U8('B');
    e.U8('M');
    e.U32(14 + 40 + datos);
    e.U32(0);
    e.U32(14 + 40);
    e.U32(40);
    e.U32(static_cast<uint32_t>(w));
    // A positive height declares the rows bottom-up, which is why the pixel loop starts at h - 1.
    e.U32(static_cast<uint32_t>(h));
    e.U16(1);
    e.U16(24);
    e.U32(0);  // no compression
    e.U32(datos);
    e.U32(2835);  // 72 dots an inch
    e.U32(2835);
    e.U32(0);
    e.U32(0);
    for (int y = h - 1; y >= 0; y--) {
        for (int x = 0; x < w; x++) {
            const uint8_t* p = l.Pixel(x, y);
            // The canvas holds blue, green, red, alpha; the first three are already in the file's
            // order and alpha is dropped.
            e.U8(p[0]);
            e.U8(p[1]);
            e.U8(p[2]);
        }
        for (uint32_t r = static_cast<uint32_t>(w) * 3; r < fila; r++) e.U8(0);
    }
    return e.Datos();
}

std::vector<uint8_t> ICO(const CLienzo& l) {
    const int w = l.Ancho(), h = l.Alto();
    if (w <= 0 || h <= 0 || w > 256 || h > 256) return {};
    // One bit a pixel, padded to 32 bits: 32 pixels take 4 bytes, 33 take 8.
    const uint32_t filaMascara = static_cast<uint32_t>(((w + 31) / 32) * 4);
    // For 32 x 32 this is 40 + 4096 + 128 = 4264 bytes.
    const uint32_t imagen = 40 + static_cast<uint32_t>(w * h * 4) + filaMascara * static_cast<uint32_t>(h);
    CEscritorBytes e;
    e.U16(0);
    e.U16(1);  // an icon
    e.U16(1);  // one image
    e.U8(static_cast<uint8_t>(w & 0xFF));  // 256 is written as 0
    e.U8(static_cast<uint8_t>(h & 0xFF));
    e.U8(0);
    e.U8(0);
    e.U16(1);
    e.U16(32);
    e.U32(imagen);
    e.U32(6 + 16);
    // The image: its header counts the colour rows and the mask rows together.
    e.U32(40);
    e.U32(static_cast<uint32_t>(w));
    e.U32(static_cast<uint32_t>(h * 2));
    e.U16(1);
    e.U16(32);
    e.U32(0);
    e.U32(static_cast<uint32_t>(w * h * 4) + filaMascara * static_cast<uint32_t>(h));
    e.U32(0);
    e.U32(0);
    e.U32(0);
    e.U32(0);
    for (int y = h - 1; y >= 0; y--) {
        for (int x = 0; x < w; x++) {
            const uint8_t* p = l.Pixel(x, y);
            for (int k = 0; k < 4; k++) e.U8(p[k]);
        }
    }
    for (int y = h - 1; y >= 0; y--) {
        std::vector<uint8_t> bits(filaMascara, 0);
        for (int x = 0; x < w; x++) {
            // A set bit means transparent, and the leftmost pixel is the highest bit: x = 10 sets
            // 0x20 in byte 1. Partly transparent pixels count as opaque here.
            if (l.Pixel(x, y)[3] == 0) bits[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        for (uint8_t v : bits) e.U8(v);
    }
    return e.Datos();
}

std::vector<FicheroBanner> FicherosBanners() {
    return {
        {"setupdesk_banner.bmp", BMP(DibujaBanner(200, 46, "Configuration"))},
        {"setupdesk.ico", ICO(DibujaIcono('C', 70, 110, 200))},
        {"keyviewer_banner.bmp", BMP(DibujaBanner(468, 60, "Keyboard Viewer"))},
        {"keyviewer_about.bmp", BMP(DibujaBanner(468, 60, "About the Keyboard Viewer"))},
        {"keyviewer.ico", ICO(DibujaIcono('K', 200, 140, 60))},
    };
}
