// Loading visual effect and game libraries. Libraries are never unloaded: objects they made may
// still be referenced, and a dropped object is the library's to release (the interfaces have no
// destroy operation).
#pragma once

#include "plugins/vis/visualfx.h"

// Loads the library at ruta and makes its object current in actual. 0 = loaded and initialised;
// 1 = the library, its export or its object is missing (actual unchanged), or the new object's
// Init failed (the old one has had its Free already; actual is then null).
int CargaVisualFX(const char* ruta, CVisualFX*& actual);
// The same for a game ("GetGame", else "_GetGame"); after a good Init the game is Reset.
int CargaGame(const char* ruta, CGame*& actual);
