#include "pages/config.h"

#include "pages/menus.h"

// The menu button that opens and closes the page.
int Menu2Config(C_ParamBotones*) { return AlternaPagina(10); }
