// The help page and the song information page.
#pragma once

#include "pages/fondo.h"

class CEnvMenuHelp : public CEnvMenuFondo {
public:
    CEnvMenuHelp() : CEnvMenuFondo(27, 28, 0, 0) {}
};
class CEnvMenuSongInfo : public CEnvMenuFondo {
public:
    CEnvMenuSongInfo() : CEnvMenuFondo(31, 32, 0, 0) {}
};
