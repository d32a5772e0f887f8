#include "engine/bytes.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

namespace {
long long g_limiteDisco = -1;
#ifdef _WIN32
int fsync(int fd) { return _commit(fd); }
#endif
}

std::string FormatoTexto(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

bool LeeFicheroEntero(const char* path, std::vector<uint8_t>& datos, size_t maximo) {
    datos.clear();
    if (!path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long tam = ok ? std::ftell(f) : -1;
    ok = ok && tam >= 0 && static_cast<unsigned long>(tam) <= maximo && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        datos.resize(static_cast<size_t>(tam));
        ok = tam == 0 || std::fread(datos.data(), 1, datos.size(), f) == datos.size();
    }
    std::fclose(f);
    if (!ok) datos.clear();
    return ok;
}

bool CLectorBytes::Ve(size_t p) {
    if (p > tam) {
        pos = tam;
        fallo = true;
        return false;
    }
    pos = p;
    return true;
}

bool CLectorBytes::Salta(size_t n) {
    if (n > Quedan()) return Ve(tam + 1);
    pos += n;
    return true;
}

uint8_t CLectorBytes::U8() {
    if (pos >= tam) {
        fallo = true;
        return 0;
    }
    return datos[pos++];
}

uint16_t CLectorBytes::U16() {
    const uint16_t a = U8();
    const uint16_t b = U8();
    return static_cast<uint16_t>(a | (b << 8));
}

uint32_t CLectorBytes::U32() {
    const uint32_t a = U16();
    const uint32_t b = U16();
    return a | (b << 16);
}

float CLectorBytes::F32() {
    const uint32_t u = U32();
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

uint16_t CLectorBytes::U16BE() {
    const uint16_t a = U8();
    const uint16_t b = U8();
    return static_cast<uint16_t>((a << 8) | b);
}

uint32_t CLectorBytes::U32BE() {
    const uint32_t a = U16BE();
    const uint32_t b = U16BE();
    return (a << 16) | b;
}

bool CLectorBytes::Bytes(void* destino, size_t n) {
    uint8_t* d = static_cast<uint8_t*>(destino);
    const size_t hay = n < Quedan() ? n : Quedan();
    if (hay) std::memcpy(d, datos + pos, hay);
    if (hay < n) {
        std::memset(d + hay, 0, n - hay);
        fallo = true;
    }
    pos += hay;
    return hay == n;
}

bool CLectorBytes::Cadena(char* destino, size_t maximo) {
    size_t i = 0;
    for (;;) {
        if (pos >= tam) {
            fallo = true;
            break;
        }
        const char c = static_cast<char>(datos[pos++]);
        if (c == '\0') break;
        if (destino && i + 1 < maximo) destino[i++] = c;
    }
    if (destino && maximo) destino[i] = '\0';
    return !fallo;
}

void CLectorBytes::Texto(char* destino, size_t maximo, size_t n) {
    size_t i = 0;
    bool corto = false;
    for (size_t k = 0; k < n; k++) {
        const uint8_t c = U8();
        if (c == 0) corto = true;
        if (!corto && destino && i + 1 < maximo) destino[i++] = static_cast<char>(c);
    }
    if (destino && maximo) destino[i] = '\0';
}

void CEscritorBytes::U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
}

void CEscritorBytes::U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
}

void CEscritorBytes::F32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    U32(u);
}

void CEscritorBytes::U16BE(uint16_t v) {
    U8(static_cast<uint8_t>(v >> 8));
    U8(static_cast<uint8_t>(v));
}

void CEscritorBytes::U32BE(uint32_t v) {
    U16BE(static_cast<uint16_t>(v >> 16));
    U16BE(static_cast<uint16_t>(v));
}

void CEscritorBytes::Bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    if (n) datos.insert(datos.end(), b, b + n);
}

void CEscritorBytes::Cadena(const char* texto) {
    if (texto) Bytes(texto, std::strlen(texto));
    U8(0);
}

void CEscritorBytes::Texto(const char* texto, size_t n) {
    size_t i = 0;
    if (texto)
        for (; i < n && texto[i]; i++) U8(static_cast<uint8_t>(texto[i]));
    Ceros(n - i);
}

void CEscritorBytes::ParcheaU16(size_t en, uint16_t v) {
    if (en + 2 > datos.size()) return;
    datos[en] = static_cast<uint8_t>(v);
    datos[en + 1] = static_cast<uint8_t>(v >> 8);
}

void CEscritorBytes::ParcheaU32(size_t en, uint32_t v) {
    if (en + 4 > datos.size()) return;
    for (int i = 0; i < 4; i++) datos[en + i] = static_cast<uint8_t>(v >> (8 * i));
}

void SimulaDiscoLlenoTrasBytes(long long bytes) { g_limiteDisco = bytes; }

bool GuardaFicheroSeguro(const char* path, const uint8_t* datos, size_t tam) {
    if (!path || !*path) return false;
    // Same folder as the target, so the rename cannot cross file systems.
    std::string temporal = std::string(path) + ".tmpXXXXXX";
    std::vector<char> plantilla(temporal.begin(), temporal.end());
    plantilla.push_back('\0');
    const int fd = mkstemp(plantilla.data());
    if (fd < 0) return false;
    temporal.assign(plantilla.data());
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        std::remove(temporal.c_str());
        return false;
    }
    size_t escribir = tam;
    bool ok = true;
    if (g_limiteDisco >= 0 && static_cast<unsigned long long>(g_limiteDisco) < tam) {
        escribir = static_cast<size_t>(g_limiteDisco);
        ok = false;
    }
    if (escribir && std::fwrite(datos, 1, escribir, f) != escribir) ok = false;
    if (std::fflush(f) != 0) ok = false;
    if (ok && fsync(fileno(f)) != 0) ok = false;
    if (std::fclose(f) != 0) ok = false;
    // mkstemp creates the file readable by its owner only; give it the usual permissions.
    if (ok) {
        const mode_t m = umask(0);
        umask(m);
        if (chmod(temporal.c_str(), 0666 & ~m) != 0) ok = false;
    }
    if (ok && std::rename(temporal.c_str(), path) != 0) ok = false;
    if (!ok) std::remove(temporal.c_str());
    return ok;
}
