#include "pages/fun.h"
