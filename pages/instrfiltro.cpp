#include "pages/instrfiltro.h"

#include "pages/menus.h"

// The menu button that opens and closes the page.
int Menu1InstrEdExt2(C_ParamBotones*) { return AlternaPagina(13); }
