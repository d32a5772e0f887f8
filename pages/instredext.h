// The instrument editor's extension page: where the current instrument's MIDI notes go (a MIDI
// output device or one of the song's synth machines) and with which channel, program, velocity,
// pan, bank and transpose; the controllers that pattern effects 0 to 15 send instead of running;
// the remap of pattern effects; the note death mode; the instrument's transpose and tune.
#pragma once

#include "engine/instrumento.h"
#include "shell/botones.h"
#include "shell/entorno.h"

class CEnvMenuInstrEdExt : public CEnvMenu {
public:
    void DrawFon() override;
    void DrawGra() override;
};

// The effect and controller names come from the pattern extension page (pages/patext.h).

// The rows that the page shows; each answers the text of the current instrument's value. They
// are what DrawGra prints, kept apart so the formats can be checked without a screen.
void TextoDeviceMIDI(const C_Instrumento* ins, char* out, int tam);
void TextoVelocidadMIDI(const C_InstrMIDI& midi, char* out, int tam);
void TextoPanMIDI(const C_InstrMIDI& midi, char* out, int tam);
void TextoBancoMIDI(const C_InstrMIDI& midi, char* out, int tam);
void TextoProgramaMIDI(const C_InstrMIDI& midi, char* out, int tam);
void TextoTransposeMIDI(const C_InstrMIDI& midi, char* out, int tam);
void TextoControladorMIDI(int controlador, char* out, int tam);
void TextoPatEffect(int efecto, char* out, int tam);
// Instrument transpose and tune: a sign and two digits, right-aligned in the row.
void TextoTransposeIns(int valor, char* out, int tam);

// Opens and closes the page (menu grid button and the page's Exit); answers 0.
int Menu1InstrEdExt(C_ParamBotones* p);

// The callbacks. Word 0 of the record is 1 for "+" and 0 for "-" unless said otherwise.
// These three make an instrument (with one empty sample) in an empty current slot first.
int ActDesactMIDIOut(C_ParamBotones* p);
int ActSynthOn(C_ParamBotones* p);
int DesactSynthOn(C_ParamBotones* p);
int CambiaDeviceMIDI(C_ParamBotones* p);
int CambiaCanalMIDI(C_ParamBotones* p);
int CambiaProgramMIDI(C_ParamBotones* p);
int CambiaTransposeMIDI(C_ParamBotones* p);
int CambiaVelMIDI(C_ParamBotones* p);
int CambiaPanMIDI(C_ParamBotones* p);
int CambiaBankMIDI(C_ParamBotones* p);
// Word 0: the controller slot (0 to 15).
int AumentaMIDIContr(C_ParamBotones* p);
int DecrementaMIDIContr(C_ParamBotones* p);
// Word 0: the mode (0 or 1).
int CambiaTipoNoteDeath(C_ParamBotones* p);
// Word 0: the remap entry (0 to 15).
int AumentaPatEffect(C_ParamBotones* p);
int DecrementaPatEffect(C_ParamBotones* p);
int AumentaTransposeIns(C_ParamBotones* p);
int DecrementaTransposeIns(C_ParamBotones* p);
int PonTransposeIns(C_ParamBotones* p);
int AumentaGTuneIns(C_ParamBotones* p);
int DecrementaGTuneIns(C_ParamBotones* p);
int PonGTuneIns(C_ParamBotones* p);
