#include "assets/gen/packwriter.h"

#include "engine/bytes.h"

bool CPackWriter::NombreValido(const std::string& nombre) {
    if (nombre.empty() || nombre.size() > kLargoNombre) return false;
    for (char c : nombre)
        if (c < 0x20 || c > 0x7E || c == '/') return false;
    return true;
}

bool CPackWriter::Anyade(const std::string& nombre, const std::vector<uint8_t>& datos) {
    if (!NombreValido(nombre)) return false;
    // The reader compares the first 30 characters and takes the first match: a second entry of
    // the same name could never be read.
    for (const Entrada& e : entradas)
        if (e.nombre == nombre) return false;
    const uint64_t tabla = 4 + kTamRegistro * (entradas.size() + 1);
    if (tabla + tamdatos + datos.size() > 0xFFFFFFFFull) return false;
    entradas.push_back({nombre, datos});
    tamdatos += datos.size();
    return true;
}

std::vector<uint8_t> CPackWriter::Construye() const {
    CEscritorBytes w;
    // One allocation for the whole pack: the skin runs to tens of megabytes.
    w.Datos().reserve(static_cast<size_t>(4 + kTamRegistro * entradas.size() + tamdatos));
    w.U32(static_cast<uint32_t>(entradas.size()));
    uint32_t offset = static_cast<uint32_t>(4 + kTamRegistro * entradas.size());
    for (const Entrada& e : entradas) {
        // A name of exactly 30 characters fills its field and has no terminator.
        w.Texto(e.nombre.c_str(), kLargoNombre);
        w.U32(offset);
        w.U32(static_cast<uint32_t>(e.datos.size()));
        offset += static_cast<uint32_t>(e.datos.size());
    }
    for (const Entrada& e : entradas) w.Bytes(e.datos.data(), e.datos.size());
    return w.Datos();
}
