#include "pages/patext.h"

#include "pages/menus.h"

void CEnvMenuPatExt::DrawFon() {
    DibujaSkin(0, 248, 13);
    DibujaSkin(0, 417, 76);
    CEnvMenuFondo::DrawFon();
}

// The menu button that opens and closes the page.
int Menu1PatExt(C_ParamBotones*) { return AlternaPagina(21); }
