#include "pages/sampleed.h"
