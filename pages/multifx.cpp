#include "pages/multifx.h"

#include "pages/menus.h"

// The menu button that opens and closes the page.
int Menu1MultiFX(C_ParamBotones*) { return AlternaPagina(12); }
