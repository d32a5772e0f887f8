// The pattern extension page.
#pragma once

#include "pages/fondo.h"

// The extension page lies over the pattern view's ground and its cursor bar, its own panel on
// the right.
class CEnvMenuPatExt : public CEnvMenuFondo {
public:
    CEnvMenuPatExt() : CEnvMenuFondo(60, 61, 542, 248) {}
    void DrawFon() override;
};
