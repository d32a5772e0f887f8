// The synth page.
#pragma once

#include "pages/fondo.h"

class CEnvMenuSynth : public CEnvMenuFondo {
public:
    CEnvMenuSynth() : CEnvMenuFondo(35, 36, 0, 248) {}
};
