// The disk page: browsing, loading and saving.
#pragma once

#include "pages/fondo.h"
#include "shell/botones.h"

class CEnvMenuOpDisk : public CEnvMenuFondo {
public:
    CEnvMenuOpDisk() : CEnvMenuFondo(9, 10, 0, 0) {}
};

// The file the disk pages are loading or saving, shown under the loading and saving notices.
constexpr int kLargoNombreDisco = 1024;
extern char nombrecarga[kLargoNombreDisco];
extern char nombregraba[kLargoNombreDisco];

// Save button of the song save dialog: builds the song's file name in the chosen format, asks
// before overwriting an existing file, and marks the save pending.
int GrabaCancion(C_ParamBotones* params);
