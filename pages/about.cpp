#include "pages/about.h"
