#include "pages/oscil.h"

#include "pages/menus.h"

// The menu button that opens and closes the page.
int Menu1CPUScan(C_ParamBotones*) { return AlternaPagina(14); }
