// Native song and instrument files from arbitrary bytes: nothing may crash, leak or overrun,
// and whatever loads must save and load again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/cancion.h"
#include "engine/m3loader.h"
#include "engine/m3saver.h"

namespace {

void Comprueba(bool ok) {
    if (!ok) __builtin_trap();
}

void Cancion(const uint8_t* datos, size_t tam) {
    TLoaderModsError errores;
    C_LoaderM3 loader;
    C_Cancion* a = loader.LoadDesdeMemoria(datos, tam, &errores);
    if (!a) return;
    const std::vector<uint8_t> imagen = CM3Saver::ImagenCancion(a);
    delete a;

    C_LoaderM3 otro;
    C_Cancion* b = otro.LoadDesdeMemoria(imagen.data(), imagen.size(), nullptr);
    Comprueba(b != nullptr);
    Comprueba(!otro.NEWChunksFound());
    Comprueba(CM3Saver::ImagenCancion(b) == imagen);
    delete b;
}

void Instrumento(const uint8_t* datos, size_t tam) {
    C_LoaderM3 loader;
    C_Instrumento* a = loader.LoadInstrumentDesdeMemoria(datos, tam);
    if (!a) return;
    const std::vector<uint8_t> imagen = CM3Saver::ImagenInstrumento(a);
    delete a;

    C_LoaderM3 otro;
    C_Instrumento* b = otro.LoadInstrumentDesdeMemoria(imagen.data(), imagen.size());
    Comprueba(b != nullptr);
    Comprueba(CM3Saver::ImagenInstrumento(b) == imagen);
    delete b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tam) {
    Cancion(datos, tam);
    Instrumento(datos, tam);
    return 0;
}
