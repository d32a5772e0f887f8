// The glyph pictures of the default skin's bitmap fonts, drawn from the tracker's own pixel
// fonts: a 5 x 7 font (with two rows below the line for descenders) and a 3 x 5 one for the
// mini font.
//
// A picture is one glyph wide and 256 x 16 rows tall: glyph n fills rows 16 n .. 16 n + 15. Lit
// pixels are white, the rest black. Besides the printable ASCII characters the fonts carry the
// pattern view's marks: '$' is the empty-cell mark (so an empty note reads "$$$"), and '*', '+'
// and ',' printed side by side make one bar, the key-off mark. Codes 128 .. 255 are a few
// Latin-1 letters and a box for the rest.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/gen/tgawriter.h"

// Glyph widths up to 5 take the mini font; 6 to 9 the 5 x 7 font as it is (negrita: each stroke
// one pixel wider); from 10 on the 5 x 7 font scaled (2x, or up to 4x horizontally where the
// width allows; twice as tall). Glyphs are centred in their width and never pass it.
CLienzo DibujaFuente(int anchoglifo, bool negrita = false);
// The same picture as a 24-bit TGA file.
std::vector<uint8_t> FuenteTGA(int anchoglifo, bool negrita = false);
