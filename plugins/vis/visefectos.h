// The two small effects on the frame: vis_fire, a scope trace that smoulders upward and downward,
// and vis_example, a plain two-channel dot scope.
#pragma once

#include "plugins/vis/visframe.h"

class CVisFire : public CVisualFXPixeles {
public:
    static constexpr uint32_t kColor = 0x0000FFFFu;  // yellow in pixel format 2

    // A black picture in pixel format 2.
    int Init() override;
    void Free() override;
    // Keeps the picture between frames: the smoothing feeds on the previous one.
    const uint32_t* Render(int reservado, const float* muestras) override;
    void Notify(int) override {}
};

class CVisExample : public CVisualFXPixeles {
public:
    static constexpr uint32_t kColor = 0xFFFFFFFFu;

    int Init() override;
    void Free() override;
    // Draws from nothing every frame.
    const uint32_t* Render(int reservado, const float* muestras) override;
    void Notify(int) override {}
};

// One fire smoothing step of a pixel from its four neighbour values and the one it spreads from.
// The green mask keeps bits 6 and 7 of the green average, which then reach red.
uint32_t SuavizaFuego(uint32_t u, uint32_t p, uint32_t q, uint32_t r, uint32_t s);

// Effect kinds a library is built for.
constexpr int kVisFire = 1;
constexpr int kVisExample = 2;
CVisualFX* CreaVisualFXPequeno(int tipo);
