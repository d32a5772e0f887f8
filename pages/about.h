// The about page.
#pragma once

#include "pages/fondo.h"

class CEnvMenuAbout : public CEnvMenuFondo {
public:
    CEnvMenuAbout() : CEnvMenuFondo(19, 20, 0, 0) {}
};
