// The pictures of the default skin and of the data pack: every page background in its normal and
// pressed looks, the small marks the pages lay over them, the piano keys, the slider handles, the
// 64 knob positions, the start picture and the mouse pointer. All drawn from code alone, so the
// same bytes come out of every run.
#pragma once

#include "assets/gen/packwriter.h"

// Add the skin's pictures (false when the writer refused an entry).
bool AnyadeImagenesSkin(CPackWriter& pack);
// Add the data pack's pictures: "data\loading.tga", "data\mouse.tga" and "data\aboutgfx.tga".
bool AnyadeImagenesDatos(CPackWriter& pack);
