#include "pages/fun.h"

#include "pages/menus.h"

// The menu button that opens and closes the page.
int Menu1FunGame(C_ParamBotones*) { return AlternaPagina(15); }
// The menu button that opens and closes the page.
int Menu1FunVisual(C_ParamBotones*) { return AlternaPagina(20); }
