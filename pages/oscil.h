// The scopes panel and the CPU meter page.
#pragma once

#include "pages/fondo.h"

// The scopes draw over the information panel's background.
class CEnvMenuOscil : public CEnvMenu {};
class CEnvMenuCPUScan : public CEnvMenuFondo {
public:
    CEnvMenuCPUScan() : CEnvMenuFondo(23, 24, 0, 0) {}
};
