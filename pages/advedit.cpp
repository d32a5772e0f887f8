#include "pages/advedit.h"

#include "pages/menus.h"

// The menu button that opens and closes the page.
int Menu1AdvEdit(C_ParamBotones*) { return AlternaPagina(18); }
