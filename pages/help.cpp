#include "pages/help.h"

#include "pages/menus.h"

// The menu button that opens and closes the page.
int Menu1SongInfo(C_ParamBotones*) { return AlternaPagina(19); }
// The menu button that opens and closes the page.
int Menu2Help(C_ParamBotones*) { return AlternaPagina(16); }
