// The synth page: the parameters of the current synth (the song's synth slot of the edit
// model's current synth number - 1), laid out as the effect rack on the rack's background, with
// the page's own name over its top-left corner. A synth with an editor window of its own shows
// " Edit " instead of the list. The page keeps no state.
#pragma once

#include "pages/fondo.h"

class CEnvMenuSynth : public CEnvMenuFondo {
public:
    CEnvMenuSynth() : CEnvMenuFondo(35, 36, 0, 248) {}
    // The rack's background with the pressed look's top-left 200 x 20 over it.
    void DrawFon() override;
    // Controls and texts.
    void DrawGra() override;
    void DrawTex() override {}
};

// Button callbacks, all returning 0 except the menu button. Word 0 (palabra1) of the step
// buttons is the direction (0 down, 1 up), word 1 (palabra2) the parameter. Every one does
// nothing when the current slot is empty.
int IncDecParmSynthSynthEd(C_ParamBotones* params);
int PonParmSynthSynthEd(C_ParamBotones* params);
int IncDecActualParmSynthSynthEd(C_ParamBotones* params);
int PonActualParmSynthSynthEd(C_ParamBotones* params);
int ActivaEditorSynthSynthEd(C_ParamBotones* params);
int DeleteSynth(C_ParamBotones* params);
// Opens or closes the page (the menu button and the page's " Exit ").
int Menu2Synth(C_ParamBotones* params);
