#include "pages/instred.h"
