// The one export of a visual effect library. On Windows vis.def exports it by name.
#include "plugins/vis/visframe.h"

#if defined(_WIN32)
#define VX_VIS_EXPORTA
#else
#define VX_VIS_EXPORTA __attribute__((visibility("default")))
#endif

CVisualFX* g_pUltimoVisualFX = nullptr;

extern "C" VX_VIS_EXPORTA CVisualFX* GetVisualFX() {
    g_pUltimoVisualFX = NuevoVisualFX();
    return g_pUltimoVisualFX;
}
