/*
 * Draws two scope pictures and creates the object for either. The fire keeps its buffer between
 * frames: Render wipes the edges, paints the new trace over the old picture, then smooths the
 * upper, middle and lower rows in place. The example clears everything and paints dots only.
 */
#include "plugins/vis/visefectos.h"

#include <cstring>
#include <new>

uint32_t SuavizaFuego(uint32_t u, uint32_t p, uint32_t q, uint32_t r, uint32_t s) {
    // Half of u plus an eighth of each other value, green and red apart; blue is dropped. Five
    // reds of 255 give 255 + 255 = 510, halved to 255.
    const uint32_t verde = ((((p & 0xFF00u) + (q & 0xFF00u) + (r & 0xFF00u) + (s & 0xFF00u)) >> 2) + (u & 0xFF00u)) &
                           0x1FEE0u;
    const uint32_t rojo = ((((p & 0xFFu) + (q & 0xFFu) + (r & 0xFFu) + (s & 0xFFu)) >> 2) + (u & 0xFFu)) & 0x1FEu;
    return (verde | rojo) >> 1;
}

int CVisFire::Init() {
    pixelformat = kFormatoVisualBGR;
    return ReservaPixeles(true);
}

void CVisFire::Free() { LiberaPixeles(); }

namespace {

// Spreads from the row above (arriba) or below, in place: later pixels see the new values of
// earlier ones.
inline void SuavizaPixel(uint32_t* px, int w, int j, int k, bool arriba) {
    uint32_t* c = px + static_cast<ptrdiff_t>(j) * w + k;
    if (arriba) {
        const uint32_t* f = c - w;
        *c = SuavizaFuego(f[0], f[-1], f[1], c[w], c[0]);
    } else {
        const uint32_t* f = c + w;
        *c = SuavizaFuego(f[0], f[-1], f[1], c[2 * w], c[0]);
    }
}

}  // namespace

const uint32_t* CVisFire::Render(int, const float* muestras) {
    // The passes reach two rows below the middle ones and one above: smaller pictures are
    // not drawn into.
    if (!pixeles || width < 3 || height < 8) return pixeles;
    const int w = width, h = height, mitad = h / 2;
    // The passes read row 0, the last two rows and the side columns but never write them, so old
    // dots there would feed back each frame.
    std::memset(pixeles, 0, sizeof(uint32_t) * w);
    std::memset(pixeles + static_cast<ptrdiff_t>(h - 2) * w, 0, sizeof(uint32_t) * 2 * w);
    for (int j = 0; j < h; ++j) {
        pixeles[static_cast<ptrdiff_t>(j) * w] = 0;
        pixeles[static_cast<ptrdiff_t>(j) * w + w - 1] = 0;
    }
    PintaScopeVisual(pixeles, w, h, muestras, 2, kColor);
    // Going upward, row j + 1 already holds this pass's result, which carries the glow up within
    // one frame.
    for (int j = mitad - 2; j >= 1; --j)
        for (int k = 1; k <= w - 2; ++k) SuavizaPixel(pixeles, w, j, k, true);
    for (int j = mitad; j >= mitad - 2; --j)
        for (int k = 1; k <= w - 2; ++k) SuavizaPixel(pixeles, w, j, k, ((j + k) & 1) == 0);
    for (int j = mitad + 1; j <= h - 3; ++j)
        for (int k = 1; k <= w - 2; ++k) SuavizaPixel(pixeles, w, j, k, false);
    return pixeles;
}

// Not cleared here, since Render clears the whole buffer before drawing.
int CVisExample::Init() { return ReservaPixeles(false); }

void CVisExample::Free() { LiberaPixeles(); }

const uint32_t* CVisExample::Render(int, const float* muestras) {
    if (!pixeles) return nullptr;
    std::memset(pixeles, 0, sizeof(uint32_t) * static_cast<size_t>(width) * static_cast<size_t>(height));
    PintaScopeVisual(pixeles, width, height, muestras, 1, kColor);
    return pixeles;
}

CVisualFX* CreaVisualFXPequeno(int tipo) {
    switch (tipo) {
        case kVisFire: return new (std::nothrow) CVisFire;
        case kVisExample: return new (std::nothrow) CVisExample;
        default: return nullptr;
    }
}
