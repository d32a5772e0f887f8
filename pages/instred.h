// The instrument editor.
#pragma once

#include "pages/fondo.h"

class CEnvMenuInstrEd : public CEnvMenuFondo {
public:
    CEnvMenuInstrEd() : CEnvMenuFondo(11, 12, 0, 248) {}
};
