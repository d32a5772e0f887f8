#include "pages/opdisk.h"

char nombrecarga[kLargoNombreDisco] = {};
char nombregraba[kLargoNombreDisco] = {};
