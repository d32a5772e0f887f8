#include "pages/patext.h"

void CEnvMenuPatExt::DrawFon() {
    DibujaSkin(0, 248, 13);
    DibujaSkin(0, 417, 76);
    CEnvMenuFondo::DrawFon();
}
