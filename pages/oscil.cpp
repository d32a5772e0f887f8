#include "pages/oscil.h"
