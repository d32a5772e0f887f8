// Pack directories (the data pack and the skins) from arbitrary bytes: opening, looking every
// entry up, reading it whole, line by line and past its end must stay inside the file.
#include <cstring>
#include <vector>

#include "platform/superfile.h"
#include "tests/fuzz/fuzz_comun.h"

using fuzzcomun::Comprueba;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tam) {
    static const std::string path = fuzzcomun::Ruta(".pak");
    if (!fuzzcomun::Escribe(path, datos, tam)) return 0;
    CSuperFile pack(path.c_str());
    if (!pack.IsOpen()) {
        Comprueba(pack.DameNumEntradas() == 0 && pack.DameEntrada(0) == nullptr);
        return 0;
    }
    const int n = pack.DameNumEntradas();
    Comprueba(n >= 0 && pack.DameEntrada(n) == nullptr && pack.DameEntrada(-1) == nullptr);
    for (int i = 0; i < n && i < 64; i++) {
        const CSuperFile::Entrada* e = pack.DameEntrada(i);
        Comprueba(e != nullptr && e->offset <= e->fin && e->fin <= tam);
        char nombre[CSuperFile::kLargoNombre + 1] = {};
        std::memcpy(nombre, e->nombre, CSuperFile::kLargoNombre);
        if (!pack.open(nombre)) continue;
        const uint32_t largo = pack.filesize();
        Comprueba(largo <= tam);
        std::vector<uint8_t> contenido(largo + 1);
        if (pack.read(contenido.data(), largo) != 1) continue;
        Comprueba(pack.read(contenido.data(), 1) == 0);  // nothing past the end
        pack.open(nombre);
        char linea[64];
        int lineas = 0;
        while (pack.readline(linea, sizeof linea) == 1 && lineas < 100000) {
            Comprueba(std::strlen(linea) < sizeof linea);
            lineas++;
        }
        Comprueba(pack.DameCursor() <= tam);
    }
    return 0;
}
