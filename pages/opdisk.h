// The disk page: browsing, loading and saving.
#pragma once

#include "pages/fondo.h"

class CEnvMenuOpDisk : public CEnvMenuFondo {
public:
    CEnvMenuOpDisk() : CEnvMenuFondo(9, 10, 0, 0) {}
};

// The file the disk pages are loading or saving, shown under the loading and saving notices.
constexpr int kLargoNombreDisco = 1024;
extern char nombrecarga[kLargoNombreDisco];
extern char nombregraba[kLargoNombreDisco];
