#include "pages/instredext.h"

#include "pages/menus.h"

// The menu button that opens and closes the page.
int Menu1InstrEdExt(C_ParamBotones*) { return AlternaPagina(11); }
