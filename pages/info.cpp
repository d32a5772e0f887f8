#include "pages/info.h"
