// The sample editor.
#pragma once

#include "pages/fondo.h"

class CEnvMenuSampleEd : public CEnvMenuFondo {
public:
    CEnvMenuSampleEd() : CEnvMenuFondo(17, 18, 0, 248) {}
};
