#include "pages/help.h"
