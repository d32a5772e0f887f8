// A process that ends while another of its threads is held inside the system's loader (it loads a
// library whose start never returns), for the SalidaWin tests.
//   salidaprueba.exe sistema   ends through System::exit (code 1)
//   salidaprueba.exe N         ends through TerminaProceso(N)
// Code 2: the other thread never reached the library's start.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
std::string NombreEvento(DWORD proceso) { return "vx_salida_dentro_" + std::to_string(proceso); }
}  // namespace

#ifdef VX_SALIDA_BIBLIOTECA

BOOL WINAPI DllMain(HINSTANCE, DWORD motivo, void*) {
    if (motivo == DLL_PROCESS_ATTACH) {
        if (HANDLE dentro = OpenEventA(EVENT_MODIFY_STATE, FALSE, NombreEvento(GetCurrentProcessId()).c_str())) {
            SetEvent(dentro);
            CloseHandle(dentro);
        }
        Sleep(INFINITE);
    }
    return TRUE;
}

#else

#include "platform/system.h"
#include "platform/win/system_win.h"

namespace {
std::string biblioteca;

DWORD WINAPI Carga(void*) {
    LoadLibraryA(biblioteca.c_str());
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 3;
    char exe[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string carpeta(exe, n);
    carpeta = carpeta.substr(0, carpeta.find_last_of("\\/") + 1);
    biblioteca = carpeta + "salidaprueba_dll.dll";
    HANDLE dentro = CreateEventA(nullptr, TRUE, FALSE, NombreEvento(GetCurrentProcessId()).c_str());
    if (!dentro || !CreateThread(nullptr, 0, Carga, nullptr, 0, nullptr)) return 2;
    if (WaitForSingleObject(dentro, 20000) != WAIT_OBJECT_0) return 2;
    if (std::strcmp(argv[1], "sistema") == 0) System::exit(0);
    TerminaProceso(static_cast<unsigned>(std::atoi(argv[1])));
}

#endif
