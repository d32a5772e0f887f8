#include "pages/config.h"
