// The two menu columns that open the pages and run the song commands.
#pragma once

#include "pages/fondo.h"

class CEnvMenuMenu1 : public CEnvMenuFondo {
public:
    CEnvMenuMenu1() : CEnvMenuFondo(3, 4, 343, 0) {}
};
class CEnvMenuMenu2 : public CEnvMenuFondo {
public:
    CEnvMenuMenu2() : CEnvMenuFondo(5, 6, 431, 0) {}
};
