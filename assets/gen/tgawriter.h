// Pictures in the TGA form the tracker's readers take: uncompressed true colour (image type 2),
// no ID field, no colour map, rows bottom-up, 24 bits (blue, green, red) or 32 bits with alpha.
#pragma once

#include <cstdint>
#include <vector>

// A picture being drawn, four bytes a pixel (blue, green, red, alpha), top row first.
class CLienzo {
public:
    CLienzo(int ancho, int alto);
    int Ancho() const { return ancho; }
    int Alto() const { return alto; }
    // Places outside the picture are ignored.
    void Pon(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    void Rect(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    const uint8_t* Pixel(int x, int y) const;  // null outside
    // The encoded file: bits 24 drops alpha, bits 32 keeps it; other depths give nothing.
    std::vector<uint8_t> TGA(int bits) const;

private:
    int ancho, alto;
    std::vector<uint8_t> pixeles;
};

// Encodes pixels of bits / 8 bytes each in the file's order (blue, green, red[, alpha]), given
// top row first. Empty when the sizes do not fit a TGA header or do not match the pixels.
std::vector<uint8_t> EscribeTGA(int ancho, int alto, int bits, const std::vector<uint8_t>& pixeles);
