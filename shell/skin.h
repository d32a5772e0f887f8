// The skin's bitmaps as the screen environment caches them: surface ids by skin bitmap number,
// 0 while not loaded.
#pragma once

#include <cstdint>

constexpr int kNumBitmapsSkin = 256;
extern uint32_t BitmapsId[kNumBitmapsSkin];
