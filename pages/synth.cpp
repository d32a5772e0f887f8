#include "pages/synth.h"
