// The information panel: order list, tempo, speed, edit step and pattern size.
#pragma once

#include "pages/fondo.h"

// The information panel also draws the ground of the scopes beside it.
class CEnvMenuInfo : public CEnvMenuFondo {
public:
    CEnvMenuInfo() : CEnvMenuFondo(1, 2, 0, 0) {}
};
