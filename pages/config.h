// The configuration page.
#pragma once

#include "pages/fondo.h"

class CEnvMenuConfig : public CEnvMenuFondo {
public:
    CEnvMenuConfig() : CEnvMenuFondo(15, 16, 0, 0) {}
};
