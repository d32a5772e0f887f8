// The library entry of vis_fire and vis_example: VX_VIS_TIPO picks the effect.
#include "plugins/vis/visefectos.h"

#ifndef VX_VIS_TIPO
#error "VX_VIS_TIPO names the effect of this library"
#endif

CVisualFX* NuevoVisualFX() { return CreaVisualFXPequeno(VX_VIS_TIPO); }
