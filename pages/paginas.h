// The pages of the user interface, one class per page. The environment builds them and decides
// which are visible; each page draws its own background, controls and text.
#pragma once

#include "pages/about.h"
#include "pages/advedit.h"
#include "pages/config.h"
#include "pages/exit.h"
#include "pages/fun.h"
#include "pages/help.h"
#include "pages/info.h"
#include "pages/instred.h"
#include "pages/instredext.h"
#include "pages/instrfiltro.h"
#include "pages/instrlist.h"
#include "pages/menus.h"
#include "pages/mixer.h"
#include "pages/multifx.h"
#include "pages/opdisk.h"
#include "pages/oscil.h"
#include "pages/patext.h"
#include "pages/pattern.h"
#include "pages/sampleed.h"
#include "pages/synth.h"

// Builds page number `pagina` (0..23) of the page table; null outside.
CEnvMenu* CreaPagina(int pagina);
