// The exit page: the modal question, zap and song save dialogs.
#pragma once

#include "shell/botones.h"
#include "shell/entorno.h"

// The exit and alert dialog: the shell draws the dialog itself (Dibuja_ExitFonBlock and
// Dibuja_ExitGraBlock), so the page only holds its place in section 7.
class CEnvMenuExit : public CEnvMenu {};

// The alert dialog's background, and its text and buttons (registered in mode 0, drawn in mode 1).
void Dibuja_ExitFonBlock();
void Dibuja_ExitGraBlock();
// Where the question and zap dialogs and the song save dialog lie.
extern int xexit, yexit;
extern int xsave, ysave;

// The song save dialog (kind 3). The format and WAV settings it edits (g_iTypeSave,
// m_iWAVSampleRate, m_iWAVBitsPerSamples) are declared with the disk page, which saves with them.
// Format by the first word: 0 native, 1 XM, 2 MOD, 4 WAV; 3 (MID) is refused.
int PonTypeSave(C_ParamBotones* params);
// Bits by the first word; 24 is refused.
int PonWAVBitsPerSample(C_ParamBotones* params);
// First word 1: the next higher rate of 8000, 11025, 22050, 44100, 48000, 96000, 192000; 0: the
// next lower. The ends stay where they are, and a rate outside the list is left alone.
int PonWAVSampleRate(C_ParamBotones* params);
// Builds the song's file name in the chosen format, asks for the save (or for leave to
// overwrite), and closes the dialog.
int GrabarCancion(C_ParamBotones* params);

// The zap dialog (kind 2): Menu1Zap opens it; its five buttons reach MensajeZap with the first
// word 0 all, 1 patterns, 2 instruments, 3 effects, 4 cancel.
int Menu1Zap(C_ParamBotones* params);
int MensajeZap(C_ParamBotones* params);
// Each zap ends by closing the dialog.
// A new song in place of the active one from the next frame: BPM 125, speed 6, 10 channels and
// one empty pattern of 64 rows, named "NEWsong".
int ZapAll(C_ParamBotones* params);
// Every pattern goes; the order list becomes one entry of pattern 0 and the cursor goes to the
// top of it.
int ZapPatterns(C_ParamBotones* params);
// Every instrument goes; the song keeps playing.
int ZapInstruments(C_ParamBotones* params);
// Every effect slot is emptied at the next frame.
int ZapEffects(C_ParamBotones* params);
