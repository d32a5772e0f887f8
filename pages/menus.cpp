#include "pages/menus.h"
