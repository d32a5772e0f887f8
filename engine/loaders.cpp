/*
 * Keeps at most one parsed song: both LoadModule forms free the one still held, Lee parses the
 * bytes, and QuitaCancion hands the result over; Load chains these and copies the messages to the
 * caller's record.
 */
#include "engine/loaders.h"

#include <cstring>

#include "engine/bytes.h"
#include "engine/cancion.h"

void TLoaderModsError::Anyade(const char* texto) {
    if (count < 0) count = 0;
    if (count >= kMaxTextos || !texto) return;
    // strncpy adds no terminator to a text of 255 characters or more, so the last byte is set by
    // hand.
    std::strncpy(texts[count], texto, sizeof texts[count] - 1);
    texts[count][sizeof texts[count] - 1] = '\0';
    count++;
}

C_LoaderModuloMemoria::~C_LoaderModuloMemoria() { delete cancion; }

int C_LoaderModuloMemoria::LoadModule(const uint8_t* datos, size_t tam) {
    delete cancion;
    cancion = nullptr;
    error.clear();
    avisos.clear();
    cancion = Lee(datos, tam, error, avisos);
    return cancion ? 0 : 1;
}

int C_LoaderModuloMemoria::LoadModule(const char* path) {
    std::vector<uint8_t> datos;
    if (!LeeFicheroEntero(path, datos)) {
        delete cancion;
        cancion = nullptr;
        avisos.clear();
        error = "Cannot read the file";
        return 1;
    }
    return LoadModule(datos.data(), datos.size());
}

C_Cancion* C_LoaderModuloMemoria::QuitaCancion() {
    C_Cancion* c = cancion;
    cancion = nullptr;
    return c;
}

C_Cancion* C_LoaderModuloMemoria::Load(const char* path, TLoaderModsError* errors) {
    const int r = LoadModule(path);
    if (errors) {
        // The reason goes in first, before warnings can fill the 20 places.
        if (r != 0) errors->Anyade(error.c_str());
        for (const std::string& a : avisos) errors->Anyade(a.c_str());
    }
    return r == 0 ? QuitaCancion() : nullptr;
}
