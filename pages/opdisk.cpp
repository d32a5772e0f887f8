#include "pages/opdisk.h"

char nombrecarga[kLargoNombreDisco] = {};
char nombregraba[kLargoNombreDisco] = {};

int GrabaCancion(C_ParamBotones*) { return 0; }
