#include "plugins/host/biblioteca.h"

#include <windows.h>

#include <atomic>

namespace {
std::atomic<int> abiertas{0};
}

void* AbreBiblioteca(const char* ruta) {
    if (!ruta) return nullptr;
    // The library's own folder first for its dependencies, never the current folder.
    HMODULE h = LoadLibraryExA(ruta, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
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
