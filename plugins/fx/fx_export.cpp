// The three exports of one audio effect library; VX_FX_TIPO picks the effect. On Windows fx.def
// exports them with the numbers 1, 2, 3 (the linker's own numbering would be alphabetical).
#include "plugins/fx/efectosfx.h"

#ifndef VX_FX_TIPO
#error "VX_FX_TIPO names the effect of this library"
#endif

#if defined(_WIN32)
#define VX_FX_EXPORTA
#else
#define VX_FX_EXPORTA __attribute__((visibility("default")))
#endif

extern "C" {

VX_FX_EXPORTA int GetVexorFXVersion() { return kVersionVexorFX; }

VX_FX_EXPORTA CFXPlugin* CreateVexorFX() { return CreaEfectoFX(VX_FX_TIPO); }

VX_FX_EXPORTA void DestroyVexorFX(CFXPlugin* object) { DestruyeEfectoFX(object); }

}
