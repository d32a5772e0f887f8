// The advanced edit page: bulk operations on the song. Transposing notes over a track, the
// pattern, the whole song or the block (for the current instrument or for all); replacing one
// instrument number by another over the same scopes; interpolating effect parameters down the
// block; and copying, exchanging and deleting instruments and samples between the source and
// the current ones the instrument list selects.
#pragma once

#include "pages/fondo.h"

class C_Patron;
struct C_ParamBotones;

class CEnvMenuAdvEdit : public CEnvMenuFondo {
public:
    CEnvMenuAdvEdit();
    void DrawGra() override;
    void DrawTex() override {}
};

// Where a bulk operation acts.
enum TAmbitoAdvEdit : int {
    kAmbitoPista = 1,
    kAmbitoPatron = 2,
    kAmbitoCancion = 3,
    kAmbitoBloque = 4,
};

// Transposes by the record's first word (+1, -1, +12 or -12) every note of the scope, keeping
// it within 0..127; empty cells and key-offs stay. The InstrActual forms touch only cells of the
// current instrument.
int TransposePistaInstrActual(C_ParamBotones* params);
int TransposePatronInstrActual(C_ParamBotones* params);
int TransposeCancionInstrActual(C_ParamBotones* params);
int TransposeBloqueInstrActual(C_ParamBotones* params);
int TransposePistaAllInstr(C_ParamBotones* params);
int TransposePatronAllInstr(C_ParamBotones* params);
int TransposeCancionAllInstr(C_ParamBotones* params);
int TransposeBloqueAllInstr(C_ParamBotones* params);
// The same over a scope given directly; instrumento 0 means all instruments.
void TransposeAmbito(int ambito, int semitonos, int instrumento);

// Cells of the source instrument become the current instrument, in the scope the first word
// names (TAmbitoAdvEdit); other words do nothing.
int RemapAdvEdit(C_ParamBotones* params);

// Word 3 interpolates the effect parameters down the block; other words do nothing.
int InterpolaBloque(C_ParamBotones* params);
void InterpolaEfectoBloque();

// Instrument and sample operations between the source and the current slot.
int CopyIns(C_ParamBotones* params);
int XchgIns(C_ParamBotones* params);
int DelIns(C_ParamBotones* params);
int CopySmp(C_ParamBotones* params);
int XchgSmp(C_ParamBotones* params);
int DelSmp(C_ParamBotones* params);
