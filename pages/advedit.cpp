#include "pages/advedit.h"
