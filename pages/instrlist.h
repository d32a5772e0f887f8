// The instrument list panel: eight entries of one bank (instruments, synth machines or effect
// slots, by the page that is open), five sample slots of the current instrument, the transport
// and solo buttons, activity lights, level bars and the song name.
#pragma once

#include "pages/fondo.h"
#include "shell/botones.h"

class CEnvMenuInstrList : public CEnvMenuFondo {
public:
    CEnvMenuInstrList();
    void DrawFon() override;
    void DrawGra() override;
};

// What the list shows: 0 instruments, 1 synth machines, 2 effect slots. Follows the disk page's
// mode while it is open, then the mixer page in synth mode, the synth page and the effect rack.
int GetInstrListType();

// The smoothed master levels (0 to 500) of the left and right output; this panel writes them
// every frame, the mixer and about pages read them.
extern float lastmaxr, lastmaxl;

// The first of the five sample rows shown (0 to 11). A change is asked for at any time and taken
// over when the panel next draws, so a frame shows one value throughout.
int DamePrimerSampleVisible();
void PonPrimerSampleVisible(int n);

// Callbacks of the panel. The list rows are 15 pixels high.
int SeleccionaInstrIntrList(C_ParamBotones* params);
int SeleccionaInstrOrigIntrList(C_ParamBotones* params);
int SeleccionaSampleIntrList(C_ParamBotones* params);
int SeleccionaSampleOrigIntrList(C_ParamBotones* params);
int SeleccionaFXList(C_ParamBotones* params);
// The synth page's row selection; the panel registers it for the synth list.
int SeleccionaSynthList(C_ParamBotones* params);
// Mute of the item in the first word (bank x 8 + row) of the kind listed.
int ActivarDesactivarMute2(C_ParamBotones* params);
// First word 0 scrolls the sample rows up one, 1 down one.
int DesplazaSampleActual(C_ParamBotones* params);
int ScrollSampleActual(C_ParamBotones* params);
// Instrument banks: toggles between 0-7 and 8-15; goes to bank (half) + first word.
int CambiarBancoInstrList(C_ParamBotones* params);
int IrABancoInstrList(C_ParamBotones* params);
int CambiaEstadoPlayInstrList(C_ParamBotones* params);
int CambiaEstadoRecInstrList(C_ParamBotones* params);
int CambiaEstadoSoloInstrList(C_ParamBotones* params);
int CambiaEstadoSoloChanInstrList(C_ParamBotones* params);
int DoPanic(C_ParamBotones* params);
int CambiarModoVentana(C_ParamBotones* params);
int CambiaNombreCancion(C_ParamBotones* params);
