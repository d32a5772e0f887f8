// The mixer page.
#pragma once

#include "pages/fondo.h"

class CEnvMenuMixer : public CEnvMenuFondo {
public:
    CEnvMenuMixer() : CEnvMenuFondo(41, 42, 0, 248) {}
};
