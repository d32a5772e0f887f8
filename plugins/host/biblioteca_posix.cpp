/*
 * Wraps dlopen, dlsym and dlclose for the plug-in hosts and counts the handles still open.
 */
#include "plugins/host/biblioteca.h"

#include <dlfcn.h>

#include <atomic>

namespace {
std::atomic<int> abiertas{0};
}

void* AbreBiblioteca(const char* ruta) {
    if (!ruta) return nullptr;
    // RTLD_NOW makes an unresolved function fail the load here, not at its first call.
    void* h = dlopen(ruta, RTLD_NOW | RTLD_LOCAL);
    if (h) abiertas++;
    return h;
}

void* BuscaSimbolo(void* biblioteca, const char* nombre) {
    return biblioteca ? dlsym(biblioteca, nombre) : nullptr;
}

void CierraBiblioteca(void* biblioteca) {
    if (biblioteca && dlclose(biblioteca) == 0) abiertas--;
}

int BibliotecasAbiertas() { return abiertas; }

void PreparaCargaBibliotecas() {}
