#include "pages/mixer.h"
