// The exit page: the modal question, zap and song save dialogs.
#pragma once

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
