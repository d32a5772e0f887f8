#include "pages/instredext.h"
