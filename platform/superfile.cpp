#include "platform/superfile.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/log.h"

namespace {

uint32_t U32LE(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Size of an open file, or -1.
long long TamFichero(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long tam = std::ftell(f);
    if (tam < 0 || std::fseek(f, 0, SEEK_SET) != 0) return -1;
    return tam;
}

}  // namespace

CSuperFile::CSuperFile(const char* path) {
    if (!path) return;
    file = std::fopen(path, "rb");
    if (!file) return;

    // Everything the directory says is checked against the file before it is believed: the
    // count decides an allocation, and offsets decide where later reads go.
    const long long tamfichero = TamFichero(file);
    uint8_t cabecera[4];
    if (tamfichero < 4 || std::fread(cabecera, 1, 4, file) != 4) {
        Log.printf("pack %s: no directory\n", path);
        Rechaza();
        return;
    }
    const uint32_t n = U32LE(cabecera);
    const long long tamtabla = static_cast<long long>(n) * kTamRegistro;
    if (n > 0x7FFFFFFF / kTamRegistro || 4 + tamtabla > tamfichero) {
        Log.printf("pack %s: directory of %u entries does not fit the file\n", path, n);
        Rechaza();
        return;
    }
    std::vector<uint8_t> tabla(static_cast<size_t>(tamtabla));
    if (n > 0 && std::fread(tabla.data(), 1, tabla.size(), file) != tabla.size()) {
        Rechaza();
        return;
    }
    directorio = new (std::nothrow) Entrada[n > 0 ? n : 1];
    if (!directorio) {
        Rechaza();
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* r = tabla.data() + static_cast<size_t>(i) * kTamRegistro;
        Entrada& e = directorio[i];
        std::memcpy(e.nombre, r, kLargoNombre);
        e.offset = U32LE(r + kLargoNombre);
        const uint32_t tam = U32LE(r + kLargoNombre + 4);
        const long long finentrada = static_cast<long long>(e.offset) + tam;
        if (finentrada > tamfichero || finentrada > 0xFFFFFFFFll) {
            Log.printf("pack %s: entry %u lies past the end of the file\n", path, i);
            Rechaza();
            return;
        }
        e.fin = static_cast<uint32_t>(finentrada);
    }
    numentradas = static_cast<int>(n);
}

void CSuperFile::Rechaza() {
    if (file) std::fclose(file);
    file = nullptr;
    delete[] directorio;
    directorio = nullptr;
    numentradas = 0;
    cursor = fin = inicio = 0;
}

CSuperFile::~CSuperFile() { Rechaza(); }

const CSuperFile::Entrada* CSuperFile::DameEntrada(int i) const {
    if (i < 0 || i >= numentradas) return nullptr;
    return &directorio[i];
}

bool CSuperFile::open(const char* name) {
    if (!file || !name) return false;
    for (int i = 0; i < numentradas; ++i) {
        const Entrada& e = directorio[i];
        if (std::strncmp(name, e.nombre, kLargoNombre) != 0) continue;
        if (std::fseek(file, static_cast<long>(e.offset), SEEK_SET) != 0) return false;
        inicio = cursor = e.offset;
        fin = e.fin;
        return true;
    }
    return false;
}

int CSuperFile::read(void* buffer, uint32_t size) {
    // 64-bit sum: a huge size must not wrap around and pass the test.
    const uint64_t nuevo = static_cast<uint64_t>(cursor) + size;
    if (nuevo > fin) {
        // Saturates instead of wrapping, so every later read stays refused.
        cursor = nuevo > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(nuevo);
        return 0;
    }
    cursor = static_cast<uint32_t>(nuevo);
    if (size == 0) return 1;
    if (!file || !buffer) return 0;
    // A file that shrank after it was opened must not report a short read as a whole one.
    return std::fread(buffer, 1, size, file) == size ? 1 : 0;
}

int CSuperFile::readline(char* buffer) { return readline(buffer, kTamLineaPorDefecto); }

int CSuperFile::readline(char* buffer, int n) {
    if (!buffer || n <= 0) return 0;
    buffer[0] = '\0';
    if (!file || cursor >= fin) return 0;
    if (std::fseek(file, static_cast<long>(cursor), SEEK_SET) != 0) return 0;
    // The line stops at the entry's end: the bytes after it belong to another file.
    const uint32_t quedan = fin - cursor;
    const uint32_t maximo = static_cast<uint32_t>(n - 1) < quedan ? static_cast<uint32_t>(n - 1) : quedan;
    uint32_t leidos = 0;
    while (leidos < maximo) {
        const int c = std::fgetc(file);
        if (c == EOF) break;
        buffer[leidos++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[leidos] = '\0';
    cursor += leidos;
    return leidos > 0 ? 1 : 0;
}

uint32_t CSuperFile::filesize() { return fin - inicio; }
