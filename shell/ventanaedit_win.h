// The Win32 window "Edit VST" in which a plug-in shows its editor.
#pragma once

#include "shell/editorplugin.h"

// A top-most window at (0, 0), 800 x 600, owned by padre: a pop-up in full screen, otherwise a
// framed window with a system menu. It has its own window procedure: its close box and Escape
// only ask for closing (through *pideCierre), and it never touches the main window's state nor
// posts quit.
void* AbreVentanaEditPluginWin(void* padre, bool pantallaCompleta, int nCmdShow, bool* pideCierre);
void CierraVentanaEditPluginWin(void* ventana);
void RepintaVentanaEditPluginWin(void* ventana);
TVentanaEditPlugin VentanaEditPluginWin();

constexpr const char* kClaseVentanaEdit = "Edit VST";
constexpr int kAnchoVentanaEdit = 800;
constexpr int kAltoVentanaEdit = 600;
