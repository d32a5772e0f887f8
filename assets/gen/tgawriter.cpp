/*
 * Holds a picture in memory as top-down four-byte pixels and encodes it as an uncompressed TGA.
 * Drawing goes through Pon, which clips each pixel; TGA then passes the buffer on whole, or
 * stripped of alpha, to EscribeTGA, which checks sizes and flips the rows. Failure at either stage
 * is an empty vector.
 */
#include "assets/gen/tgawriter.h"

#include "engine/bytes.h"

// Negative sizes become 0. The buffer size needs this-> to read the clamped members rather than
// the parameters they share names with, and relies on both being declared before pixeles.
CLienzo::CLienzo(int ancho, int alto)
    : ancho(ancho > 0 ? ancho : 0), alto(alto > 0 ? alto : 0),
      pixeles(static_cast<size_t>(this->ancho) * static_cast<size_t>(this->alto) * 4, 0) {}

void CLienzo::Pon(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= ancho || y >= alto) return;
    // In a picture 10 wide, (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    uint8_t* p = &pixeles[(static_cast<size_t>(y) * static_cast<size_t>(ancho) + static_cast<size_t>(x)) * 4];
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
}

void CLienzo::Rect(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) Pon(i, j, r, g, b, a);
}

const uint8_t* CLienzo::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= ancho || y >= alto) return nullptr;
    return &pixeles[(static_cast<size_t>(y) * static_cast<size_t>(ancho) + static_cast<size_t>(x)) * 4];
}

std::vector<uint8_t> CLienzo::TGA(int bits) const {
    if (bits == 32) return EscribeTGA(ancho, alto, 32, pixeles);
    if (bits != 24) return {};
    std::vector<uint8_t> rgb;
    rgb.reserve(pixeles.size() / 4 * 3);
    for (size_t i = 0; i < pixeles.size(); i += 4) rgb.insert(rgb.end(), &pixeles[i], &pixeles[i] + 3);
    return EscribeTGA(ancho, alto, 24, rgb);
}

std::vector<uint8_t> EscribeTGA(int ancho, int alto, int bits, const std::vector<uint8_t>& pixeles) {
    if ((bits != 24 && bits != 32) || ancho <= 0 || alto <= 0 || ancho > 32767 || alto > 32767) return {};
    const size_t bpp = static_cast<size_t>(bits / 8);
    const size_t fila = static_cast<size_t>(ancho) * bpp;
    // This match keeps the row copies below inside the buffer.
    if (pixeles.size() != fila * static_cast<size_t>(alto)) return {};
    CEscritorBytes w;
    w.U8(0);   // no ID field
    w.U8(0);   // no colour map
    w.U8(2);   // uncompressed true colour
    w.Ceros(5);  // colour map fields: none
    w.U16(0);  // x origin
    w.U16(0);  // y origin
    w.U16(static_cast<uint16_t>(ancho));
    w.U16(static_cast<uint16_t>(alto));
    w.U8(static_cast<uint8_t>(bits));
    // Bottom-left origin; a 32-bit picture declares its 8 alpha bits.
    w.U8(bits == 32 ? 8 : 0);
    for (int y = alto - 1; y >= 0; --y) w.Bytes(pixeles.data() + fila * static_cast<size_t>(y), fila);
    return w.Datos();
}
