// The frame every visual effect library is built on: the object that owns a pixel buffer behind
// the shared header, the dot scope that vis_fire and vis_example draw, and the one export. Each
// library links its own copy; nothing is shared between libraries at run time.
#pragma once

#include <cstdint>

#include "plugins/vis/visualfx.h"

// x as a 32-bit float, to the nearest integer with ties to even (22.5 -> 22).
int RedondeoVisual(float x);

// An effect whose picture is one buffer of width x height pixels it owns.
class CVisualFXPixeles : public CVisualFX {
public:
    // Allocates the buffer (cleared to 0 when limpiar); 0 = ready, 1 = no memory. A buffer left
    // from an earlier Init is released first.
    int ReservaPixeles(bool limpiar);
    void LiberaPixeles();
    uint32_t* DamePixeles() { return pixeles; }

protected:
    CVisualFXPixeles() = default;
    ~CVisualFXPixeles() = default;

    uint32_t* pixeles = nullptr;
};

// The dot scope over a width x height picture: left values 0..255 at odd columns, right values at
// even columns (the right value of point b is muestras[512 + pasoDerecha x b]), centred on row
// height / 2 - 2 at height / 2 rows per full level. Points outside the picture and values that
// are no finite number are not drawn.
void PintaScopeVisual(uint32_t* pixeles, int ancho, int alto, const float* muestras, int pasoDerecha,
                      uint32_t color);

// Made by each library: a new object with its header filled, or null without memory.
CVisualFX* NuevoVisualFX();

// The last object GetVisualFX made (null when that failed). Nothing reads it.
extern CVisualFX* g_pUltimoVisualFX;
