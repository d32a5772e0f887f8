// Writes packs in the layout the tracker's pack reader opens: u32 entry count, one 38-byte
// record per entry (30-byte name, u32 offset from the start of the pack, u32 size), then the
// data of every entry in the order they were added. Little-endian throughout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPackWriter {
public:
    static constexpr size_t kLargoNombre = 30;
    static constexpr size_t kTamRegistro = 38;

    // False (and nothing added) for a name the reader could not find again: empty, longer than
    // 30 characters, with a forward slash (entry paths use backslashes), a character outside
    // printable ASCII, or one already in the pack; or when the pack would pass 4 GiB.
    bool Anyade(const std::string& nombre, const std::vector<uint8_t>& datos);
    size_t NumEntradas() const { return entradas.size(); }
    // The whole pack file.
    std::vector<uint8_t> Construye() const;

    static bool NombreValido(const std::string& nombre);

private:
    struct Entrada {
        std::string nombre;
        std::vector<uint8_t> datos;
    };
    std::vector<Entrada> entradas;
    uint64_t tamdatos = 0;
};
