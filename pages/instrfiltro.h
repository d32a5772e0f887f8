// The instrument filter page.
#pragma once

#include "pages/fondo.h"

class CEnvMenuInstrEdExt2 : public CEnvMenuFondo {
public:
    CEnvMenuInstrEdExt2() : CEnvMenuFondo(21, 22, 0, 248) {}
};
