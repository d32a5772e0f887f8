// The pattern view.
#pragma once

#include "pages/fondo.h"

class CEnvMenuPattern : public CEnvMenuFondo {
public:
    CEnvMenuPattern() : CEnvMenuFondo(13, 14, 0, 248) {}
};
