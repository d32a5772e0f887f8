// The game and visual-effect pages.
#pragma once

#include "pages/fondo.h"

class CEnvMenuFunGame : public CEnvMenuFondo {
public:
    CEnvMenuFunGame() : CEnvMenuFondo(39, 40, 0, 0) {}
};
class CEnvMenuFunVisual : public CEnvMenuFondo {
public:
    CEnvMenuFunVisual() : CEnvMenuFondo(33, 34, 0, 0) {}
};
