// The envelope editor shared by the instrument pages. It is not a page: the instrument editor
// shows the volume and panning envelopes in its two panels, the filter page the cut-off and Q
// envelopes. A panel edits one of the instrument's eight envelopes of its kind (the instrument's
// edited-envelope index), switches each of the eight on and off, drags, adds and deletes points,
// sets sustain and loop points and stores and recalls whole envelopes in the edit model's eight
// memories of the kind.
//
// A page hands its passes over per kind:
//   DrawFon: DibujaEnvolventeFon(ENV_VOLUMEN, false)       markers and point bitmaps
//   DrawGra: DibujaEnvolventeGra(ENV_VOLUMEN, x, y, bmp)   buttons and index texts
//   DrawTex: DibujaEnvolventeTex(ENV_VOLUMEN)              line, point handles, play positions
// The panel (upper or lower) follows from the kind: volume and cut-off above, panning and Q below.
//
// Every callback works on the current instrument of the active song and does nothing without one.
#pragma once

#include "engine/instrumento.h"
#include "shell/botones.h"

enum PanelEnvolvente { ENV_PANEL_SUPERIOR = 0, ENV_PANEL_INFERIOR = 1 };

// Panel geometry in screen pixels. A point (x ticks, level y) lies at
// (kEnvXOrigen + x, base + trunc((64 - y) x kEnvPixelesNivel)).
constexpr int kEnvXOrigen = 5;
constexpr double kEnvPixelesNivel = 1.62;
constexpr int kEnvBaseSuperior = 273;
constexpr int kEnvBaseInferior = 405;
constexpr int kEnvMarcaSuperior = 270;      // top of the sustain and loop markers
constexpr int kEnvMarcaInferior = 405;
constexpr int kEnvLineaSuperiorY1 = 270;    // play-position lines
constexpr int kEnvLineaSuperiorY2 = 378;
constexpr int kEnvLineaInferiorY1 = 405;
constexpr int kEnvLineaInferiorY2 = 513;
// Skin pictures of the panels.
constexpr int kBitmapEnvLoopIni = 50;
constexpr int kBitmapEnvLoopFin = 51;
constexpr int kBitmapEnvSustain = 52;
constexpr int kBitmapEnvPunto = 53;
constexpr int kBitmapEnvPuntoSel = 54;

// Which panel a kind lives in.
int PanelDeEnvolvente(int tipo);
// Level 64 lies here on screen.
int BaseEnvolvente(int tipo);
// The highest level a drag reaches: 63 for panning (so that the level stays on the pan
// envelope's side of full right), 64 for the others.
int TopeEnvolvente(int tipo);
// Screen position of an envelope point of the kind.
int EnvPantallaX(int x);
int EnvPantallaY(int tipo, int nivel);

// The current instrument of the active song (the edit model's instrument number minus one);
// null when the slot is empty or the number is not a slot.
C_Instrumento* DameInstrumentoActual();
// The current instrument's edited envelope of the kind; null without one.
C_Enveloppe* DameEnvelopeEditado(int tipo);

// The point of each kind that was clicked last (Add inserts after it, Del removes it, and it is
// drawn highlighted), kept by the edit model so that it starts at 0 with it. Outside the kinds,
// or without an edit model, the answer is 0 and a store is ignored.
int DamePuntoSeleccionadoEnv(int tipo);
void PonPuntoSeleccionadoEnv(int tipo, int punto);

// The three passes of one panel. xpagina, ypagina and bitmappulsado are the page's words: the
// pressed and on looks of the buttons are cut from that background. The instrument editor draws
// the loop markers before the sustain marker, the filter page the sustain marker first.
void DibujaEnvolventeFon(int tipo, bool sustainprimero);
void DibujaEnvolventeGra(int tipo, int xpagina, int ypagina, int bitmappulsado);
void DibujaEnvolventeTex(int tipo);

// Callbacks of the volume panel.
int ActDesactVolEnv(C_ParamBotones* p);
int CambiaVolEnvEdit(C_ParamBotones* p);
int ActDesactVolSustain(C_ParamBotones* p);
int ActDesactVolLoop(C_ParamBotones* p);
int EditVolEnv1(C_ParamBotones* p);
int EditVolEnv(C_ParamBotones* p, int x, int y, C_PosBoton* pos);
int AddVolPoint(C_ParamBotones* p);
int DelVolPoint(C_ParamBotones* p);
int MemoriaEnvVol(C_ParamBotones* p);
int AumentaVolSustainPoint(C_ParamBotones* p);
int DecrementaVolSustainPoint(C_ParamBotones* p);
int AumentaVolLoopIniPoint(C_ParamBotones* p);
int DecrementaVolLoopIniPoint(C_ParamBotones* p);
int AumentaVolLoopEndPoint(C_ParamBotones* p);
int DecrementaVolLoopEndPoint(C_ParamBotones* p);

// Callbacks of the panning panel.
int ActDesactPanEnv(C_ParamBotones* p);
int CambiaPanEnvEdit(C_ParamBotones* p);
int ActDesactPanSustain(C_ParamBotones* p);
int ActDesactPanLoop(C_ParamBotones* p);
int EditPanEnv1(C_ParamBotones* p);
int EditPanEnv(C_ParamBotones* p, int x, int y, C_PosBoton* pos);
int AddPanPoint(C_ParamBotones* p);
int DelPanPoint(C_ParamBotones* p);
int MemoriaEnvPan(C_ParamBotones* p);
int AumentaPanSustainPoint(C_ParamBotones* p);
int DecrementaPanSustainPoint(C_ParamBotones* p);
int AumentaPanLoopIniPoint(C_ParamBotones* p);
int DecrementaPanLoopIniPoint(C_ParamBotones* p);
int AumentaPanLoopEndPoint(C_ParamBotones* p);
int DecrementaPanLoopEndPoint(C_ParamBotones* p);

// Callbacks of the cut-off panel.
int ActDesactCutoffEnv(C_ParamBotones* p);
int CambiaCutOffEnvEdit(C_ParamBotones* p);
int ActDesactCutoffSustain(C_ParamBotones* p);
int ActDesactCutoffLoop(C_ParamBotones* p);
int EditCutoffEnv1(C_ParamBotones* p);
int EditCutoffEnv(C_ParamBotones* p, int x, int y, C_PosBoton* pos);
int AddCutoffPoint(C_ParamBotones* p);
int DelCutoffPoint(C_ParamBotones* p);
int MemoriaEnvCutOff(C_ParamBotones* p);
int AumentaCutoffSustainPoint(C_ParamBotones* p);
int DecrementaCutoffSustainPoint(C_ParamBotones* p);
int AumentaCutoffLoopIniPoint(C_ParamBotones* p);
int DecrementaCutoffLoopIniPoint(C_ParamBotones* p);
int AumentaCutoffLoopEndPoint(C_ParamBotones* p);
int DecrementaCutoffLoopEndPoint(C_ParamBotones* p);

// Callbacks of the Q panel.
int ActDesactQEnv(C_ParamBotones* p);
int CambiaQEnvEdit(C_ParamBotones* p);
int ActDesactQSustain(C_ParamBotones* p);
int ActDesactQLoop(C_ParamBotones* p);
int EditQEnv1(C_ParamBotones* p);
int EditQEnv(C_ParamBotones* p, int x, int y, C_PosBoton* pos);
int AddQPoint(C_ParamBotones* p);
int DelQPoint(C_ParamBotones* p);
int MemoriaEnvQ(C_ParamBotones* p);
int AumentaQSustainPoint(C_ParamBotones* p);
int DecrementaQSustainPoint(C_ParamBotones* p);
int AumentaQLoopIniPoint(C_ParamBotones* p);
int DecrementaQLoopIniPoint(C_ParamBotones* p);
int AumentaQLoopEndPoint(C_ParamBotones* p);
int DecrementaQLoopEndPoint(C_ParamBotones* p);
