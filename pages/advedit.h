// The advanced edit page.
#pragma once

#include "pages/fondo.h"

class CEnvMenuAdvEdit : public CEnvMenuFondo {
public:
    CEnvMenuAdvEdit() : CEnvMenuFondo(29, 30, 0, 0) {}
};
