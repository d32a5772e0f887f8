// The instrument list panel.
#pragma once

#include "pages/fondo.h"

class CEnvMenuInstrList : public CEnvMenuFondo {
public:
    CEnvMenuInstrList() : CEnvMenuFondo(7, 8, 519, 0) {}
};
