// Fatal faults (a bad memory access, an arithmetic or illegal-instruction trap) reach the
// program's emergency save instead of ending the process silently: the song in memory is saved
// first. The handler tells where the fault happened: 0 on the thread that installed it (the main
// loop), 1 on any other thread (the mixing pass on SDL's audio thread).
#pragma once

using FuncFallo = void (*)(int origen);

// Installs the handler on the calling thread's behalf; true when every signal was taken over.
bool InstalaManejoFallos(FuncFallo alfallar);

// The emergency save's once-guard (System::EmpiezaEmergencia), for every way into the save: the
// first caller becomes the thread saving in the same step; false for every later caller. A fault
// on the thread saving ends the process at once with 1, saying whether the backup was written
// (SalvadoHecho), instead of entering the save again.
bool EmpiezaSalvado();
void SalvadoHecho(bool escrita);
// Gives the signals back to their default action.
void DesinstalaManejoFallos();

// SIGTERM (a logout, a shutdown, `kill`), SIGINT and SIGHUP ask the program to end: the handler
// only notes the request, which the main loop turns into the emergency save and exit at its next
// turn (saving from inside the handler could wait forever on a lock the loop holds).
bool InstalaFinPorSenyal();
bool FinPedidoPorSenyal();

// Test hook: the next pass of SDL's audio callback faults, as a broken mix pass would.
void PideFalloEnMezcla();
// Called by the audio callback at the start of each pass.
void CompruebaFalloEnMezcla();
