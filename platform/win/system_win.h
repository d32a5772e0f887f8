// The directory search of System on Win32 goes through this table, so that tests can count the
// searches it opens and closes.
#pragma once

#include <windows.h>

struct BusquedaWinApi {
    HANDLE(WINAPI* first)(LPCSTR patron, LPWIN32_FIND_DATAA datos);
    BOOL(WINAPI* next)(HANDLE busqueda, LPWIN32_FIND_DATAA datos);
    BOOL(WINAPI* close)(HANDLE busqueda);
};

// The real functions.
const BusquedaWinApi& BusquedaWinApiSistema();
// The table System uses from now on; null restores the real one.
void UsaBusquedaWinApi(const BusquedaWinApi* api);

// A message box, or, when VX_DIALOGOS names a file, the text appended to that file as
// "[title] text" and no box: tests read what the program would have shown without a box waiting
// for a click. Unset, every box is shown.
int MuestraDialogo(const char* texto, const char* titulo, unsigned tipo);

// Ends this process at once with the code, from any thread, by terminating the process itself
// rather than through ExitProcess. Under wine, ExitProcess stops the other threads wherever they
// are and then runs the Unix C library's exit, which takes the dynamic loader's lock: a thread
// stopped while it held that lock (one of wine's own, starting up and resolving its first calls)
// leaves the exit waiting for ever, and half a second later wine's server kills the process
// (exit status 137 instead of the code). A process that terminates itself leaves through the
// Unix _exit, which waits for nothing. DLLs get no detach notice and the C library's streams are
// not flushed: the caller flushes what it needs first.
[[noreturn]] void TerminaProceso(unsigned codigo);

// The thread that ends the process when another one asks for the end (System::exit): the main
// thread marks itself at start-up and ends the process (TerminaProceso(1)) when it sees the
// request.
void MarcaHiloPrincipal();
bool SalidaPedidaDesdeOtroHilo();
