// What most pages share: their background laid from the skin.
#pragma once

#include "shell/entorno.h"

// A page whose background is one skin bitmap laid at the page's origin, with its pressed-look
// twin handed to the button toolkit. Until a page's controls and texts are written it draws its
// background only, so the area it owns is never left with an earlier frame's pixels.
class CEnvMenuFondo : public CEnvMenu {
public:
    CEnvMenuFondo(int fondo, int pulsado, int x, int y) : fondo(fondo), pulsado(pulsado), x(x), y(y) {}
    void DrawFon() override;

protected:
    const int fondo, pulsado, x, y;
};

// Draws skin bitmap `id` at (x, y) on the video device.
void DibujaSkin(int x, int y, int id);
