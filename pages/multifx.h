// The effect rack: the effect in the editor's current effect slot (one of the mixer's ten), its
// name, its stereo lamps and either a scrollable list of its parameters (name, value text, unit,
// step buttons and a value bar per row) or, for an effect with an editor window of its own, an
// " Edit " button. "Delete" empties the slot. The page keeps no state: the slot and the first
// parameter row live in the edit model.
#pragma once

#include "pages/fondo.h"

class CEnvMenuMultiFX : public CEnvMenuFondo {
public:
    CEnvMenuMultiFX() : CEnvMenuFondo(35, 36, 0, 248) {}
    // Controls and texts.
    void DrawGra() override;
    void DrawTex() override {}
};

// Button callbacks; all return 0 except the menu button. Word 0 (palabra1) of the step buttons
// is the direction (0 down, 1 up), word 1 (palabra2) the parameter. Every one does nothing when
// the current slot is empty.
int IncDecParmEfMultiFX(C_ParamBotones* params);
int PonParmEfMultiFX(C_ParamBotones* params);
int IncDecActualParmEfMultiFX(C_ParamBotones* params);
int PonActualParmEfMultiFX(C_ParamBotones* params);
int ActivaEditorEfectoMultiFX(C_ParamBotones* params);
int DeleteEffect(C_ParamBotones* params);
// Opens or closes the page (the menu button and the page's " Exit ").
int Menu1MultiFX(C_ParamBotones* params);

// ---- What the synth page shares with the rack ----------------------------------------------
// The look of a plug-in page: trigger masks and geometry.
namespace rackplugin {

// The rows of the parameter list and the rows the keyboard and "+" scroll by.
constexpr int kFilas = 14;
constexpr int kFilasScroll = 12;
constexpr int kCuentaValor = 512;

// Draws or registers (by the toolkit's mode) the parameter rows of the object from row
// `primera`: texts, "-" and "+" with trigger mask `mascarapasos`, and the value bar. valor(p)
// is the parameter's value as the edit model gives it; anything outside 0..1 (not-a-number
// included) is shown at the nearer end.
template <class T>
void DibujaFilas(T* objeto, int primera, float (*valor)(int), FuncBoton pasos, FuncBoton barra,
                 uint32_t mascarapasos, const CEnvMenu& pagina);
// The list's scroll buttons and bar for `num` parameters with the first row `primera`.
void DibujaScroll(int num, int primera, FuncBoton pasos, FuncBoton barra, uint32_t mascarapasos,
                  const CEnvMenu& pagina);
// The mark and " Edit " of an object with its own editor window.
void DibujaEditor(FuncBoton editar, const CEnvMenu& pagina);
// The stereo-in and stereo-out lamps.
void DibujaLamparas(bool entrada, bool salida, const CEnvMenu& pagina);
// "Delete" and " Exit ".
void DibujaDeleteExit(FuncBoton borrar, FuncBoton salir, const CEnvMenu& pagina);
// v limited to 0..1, 0 for not-a-number.
float Limita01(float v);

}  // namespace rackplugin
