#include "pages/pattern.h"
