#include "pages/envolvente.h"
