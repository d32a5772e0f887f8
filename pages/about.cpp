#include "pages/about.h"

#include "pages/menus.h"

// The menu button that opens and closes the page.
int Menu1About(C_ParamBotones*) { return AlternaPagina(9); }
