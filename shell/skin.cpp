/*
 * Defines the shared table of surface ids, zeroed at start-up.
 */
#include "shell/skin.h"

uint32_t BitmapsId[kNumBitmapsSkin] = {};
