#include "pages/synth.h"

#include "pages/menus.h"

// The menu button that opens and closes the page.
int Menu2Synth(C_ParamBotones*) { return AlternaPagina(23); }
