// The effect rack.
#pragma once

#include "pages/fondo.h"

class CEnvMenuMultiFX : public CEnvMenuFondo {
public:
    CEnvMenuMultiFX() : CEnvMenuFondo(35, 36, 0, 248) {}
};
