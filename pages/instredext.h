// The instrument editor's extension page.
#pragma once

#include "pages/fondo.h"

class CEnvMenuInstrEdExt : public CEnvMenuFondo {
public:
    CEnvMenuInstrEdExt() : CEnvMenuFondo(37, 38, 0, 248) {}
};
