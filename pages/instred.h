// The instrument editor: the current sample's volume, panning, finetune and relative note, the
// instrument's fade-out, its note-to-sample map on an eight-octave piano, and the volume and
// panning envelope panels. A synth instrument gets a plain page instead.
#pragma once

#include "shell/botones.h"
#include "shell/entorno.h"

class CEnvMenuInstrEd : public CEnvMenu {
public:
    void DrawFon() override;
    void DrawTex() override;
    void DrawGra() override;

    // 1 while the current instrument plays a synth machine; recomputed by every DrawFon.
    int synth = 0;
};

// Piano geometry: white key w (0..55) plays note 12 x (w / 7) + {0, 2, 4, 5, 7, 9, 11}[w % 7];
// the black key after white key w (w % 7 not 2 or 6) plays the semitone above it.
constexpr int kTeclasBlancas = 56;
constexpr int kNotasPiano = 96;
constexpr int kPianoY = 512;
int NotaTeclaBlanca(int w);
int NotaTeclaNegra(int w);
// The white key of a note (for a black note: the white key before it); -1 outside 0..95.
int TeclaDeNota(int nota);
bool EsNotaNegra(int nota);

// Opens and closes the page (menu grid button and the page's Exit).
int Menu2InstrEd(C_ParamBotones* p);

// Callbacks of the value rows, the relative note buttons and the piano.
int AumentaVolIns(C_ParamBotones* p);
int DecrementaVolIns(C_ParamBotones* p);
int PonVolIns(C_ParamBotones* p);
int AumentaPanIns(C_ParamBotones* p);
int DecrementaPanIns(C_ParamBotones* p);
int PonPanIns(C_ParamBotones* p);
int AumentaTuneIns(C_ParamBotones* p);
int DecrementaTuneIns(C_ParamBotones* p);
int PonTuneIns(C_ParamBotones* p);
int AumentaFOutIns(C_ParamBotones* p);
int DecrementaFOutIns(C_ParamBotones* p);
int PonFOutIns(C_ParamBotones* p);
int SubeHalfToneIns(C_ParamBotones* p);
int BajaHalfToneIns(C_ParamBotones* p);
int SubeOctavaIns(C_ParamBotones* p);
int BajaOctavaIns(C_ParamBotones* p);
int PonNumSampleNegra(C_ParamBotones* p);
