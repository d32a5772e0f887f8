// The sample editor: the whole current sample drawn across the lower area, a range picked with
// the mouse, cut, copy, paste, delete and crop through a clipboard of the page's own, the loop
// type and loop points (stepped or dragged by their markers), sign conversion, re-pointing a
// clone, and where the playing voices are inside the sample. There is no zoom: the whole sample
// is always shown, one value (or frame) per pixel when it fits, else squeezed into 800 columns.
//
// Every callback works on the current sample (the edit model's instrument number minus one, and
// its sample slot) of the active song and does nothing without one. Edits that replace the
// sample's values run with mixing stopped and every voice cut.
#pragma once

#include <cstdint>

#include "pages/fondo.h"
#include "shell/botones.h"

class C_Sample;

class CEnvMenuSampleEd : public CEnvMenuFondo {
public:
    // Hands the range commands to the keyboard.
    CEnvMenuSampleEd();
    void DrawFon() override;
    void DrawGra() override;
    void DrawTex() override;
};

// Screen geometry of the waveform.
constexpr int kSedAnchoOnda = 800;
constexpr int kSedYArriba = 248;
constexpr int kSedYAbajo = 510;
constexpr int kSedAltoResalte = 262;
constexpr int kSedCentroMono = 379;
constexpr int kSedCentroIzq = 313;
constexpr int kSedCentroDer = 444;
// Skin pictures of the loop markers (19 pixels wide, their line on column 9).
constexpr int kBitmapLoopIni = 45;
constexpr int kBitmapLoopFin = 46;

// The clipboard: values owned by the page (or null), their count and their channel count. It
// outlives songs and page switches.
extern float* pfCopyPasteBuffer;
extern uint32_t dwSizeCopyPasteBuffer;
extern uint32_t dwChannelsCopyPasteBuffer;
// Where the range being dragged was started (a value index).
extern uint32_t dwSelInicial;

// The current sample of the active song; null when the instrument number is 0 or a slot is empty.
C_Sample* DameSampleActualEd();

// True when the sample is squeezed into 800 columns (more than 800 values, or 800 frames).
bool SampleEdComprimido(const C_Sample* s);
// Vertical pixel offset of a value from its channel's centre line.
int SampleEdDesplazamiento(float valor);
// Column of a value index (may lie right of the screen); -1 for an empty sample drawn one to one.
int64_t SampleEdPixel(const C_Sample* s, uint32_t indice);
// Value index under the pointer's column, by the selection rule (never the end of the data when
// drawn one to one) or the loop rule (up to the end of the data).
uint32_t SampleEdIndice(const C_Sample* s, int x, bool loop);

// Button callbacks (the second caller word is the value the table gives).
int CambiaTipoLoop(C_ParamBotones* params);
int CambiaLoopIni(C_ParamBotones* params);
int CambiaLoopFin(C_ParamBotones* params);
int MoverLoopIniAux(C_ParamBotones* params);
int MoverLoopFinAux(C_ParamBotones* params);
int MoverLoopIni(C_ParamBotones* params, int x, int y, C_PosBoton* pos);
int MoverLoopFin(C_ParamBotones* params, int x, int y, C_PosBoton* pos);
int SeleccionMuestra(C_ParamBotones* params);
int SeleccionMuestra2(C_ParamBotones* params, int x, int y, C_PosBoton* pos);
// The range commands also run from the keyboard, with a null record.
int SeleccionTodo(C_ParamBotones* params);
int SeleccionNada(C_ParamBotones* params);
int BorrarSeleccion(C_ParamBotones* params);
int CropSeleccion(C_ParamBotones* params);
int CutSeleccion(C_ParamBotones* params);
int CopySeleccion(C_ParamBotones* params);
int PasteSeleccion(C_ParamBotones* params);
int CambiaInstrSourceSampleEd(C_ParamBotones* params);
int ConvertSigUnsigSampleEd(C_ParamBotones* params);
int ConvertIntelMotorolaSampleEd(C_ParamBotones* params);
// Opens and closes the page (the menu's "Sample Ed" button and the page's own exit button).
int Menu2SampleEd(C_ParamBotones* params);
