#include "plugins/host/biblioteca.h"

#include <windows.h>

#include <atomic>

namespace {
std::atomic<int> abiertas{0};
}

void* AbreBiblioteca(const char* ruta) {
    if (!ruta || !*ruta) return nullptr;
    // Always a full path: a bare or relative name is taken from the current folder as the user
    // meant it, never looked up along the system's search order.
    char completa[4 * MAX_PATH];
    const DWORD n = GetFullPathNameA(ruta, sizeof completa, completa, nullptr);
    if (n == 0 || n >= sizeof completa) return nullptr;
    // Its own dependencies from its own folder and the system's, not from the current folder.
    HMODULE h = LoadLibraryExA(completa, nullptr, 0x00000100 /* LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR */ |
                                                      0x00001000 /* LOAD_LIBRARY_SEARCH_DEFAULT_DIRS */);
    // Systems without those flags refuse them as a parameter error.
    if (!h && GetLastError() == ERROR_INVALID_PARAMETER)
        h = LoadLibraryExA(completa, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (h) abiertas++;
    return reinterpret_cast<void*>(h);
}

void* BuscaSimbolo(void* biblioteca, const char* nombre) {
    if (!biblioteca) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(biblioteca), nombre));
}

void CierraBiblioteca(void* biblioteca) {
    if (!biblioteca) return;
    if (FreeLibrary(static_cast<HMODULE>(biblioteca))) abiertas--;
}

int BibliotecasAbiertas() { return abiertas; }

void PreparaCargaBibliotecas() {
    // Looked up at run time: older systems lack it, and then the safe search mode is the best
    // they offer.
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto fija = kernel ? reinterpret_cast<SetDefaultDllDirectoriesFn>(
                             reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
                       : nullptr;
    if (fija) fija(0x00001000 /* LOAD_LIBRARY_SEARCH_DEFAULT_DIRS */);
    SetDllDirectoryA("");
}
