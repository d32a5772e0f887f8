#include "pages/instrfiltro.h"
