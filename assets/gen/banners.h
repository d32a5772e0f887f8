// The pictures of the configuration utility and the keyboard viewer: their banners and program
// icons, drawn from code alone with the skin's pixel font, as Windows bitmap and icon files for
// their resource scripts. Only the product's name and what each program does are written on them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/gen/tgawriter.h"

// A banner of the given size: the product's name large, the line below it small.
CLienzo DibujaBanner(int ancho, int alto, const std::string& linea);
// A 32 x 32 program icon with one letter on a key cap.
CLienzo DibujaIcono(char letra, uint8_t r, uint8_t g, uint8_t b);

// A 24-bit Windows bitmap file (rows bottom-up, each padded to four bytes); empty for an empty picture.
std::vector<uint8_t> BMP(const CLienzo& l);
// An icon file holding the picture as one 32-bit image with its mask; empty unless 1 to 256 pixels a side.
std::vector<uint8_t> ICO(const CLienzo& l);

struct FicheroBanner {
    const char* nombre;
    std::vector<uint8_t> datos;
};
// Every file the two programs' resource scripts name.
std::vector<FicheroBanner> FicherosBanners();
