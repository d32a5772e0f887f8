#include "engine/bytes.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <cctype>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace {
long long g_limiteDisco = -1;
#ifdef _WIN32
int fsync(int fd) { return _commit(fd); }
#endif

// Puts the finished temporary file in the target's place in one step. Windows' rename refuses
// an existing target, so there the move is told to replace it.
bool Reemplaza(const std::string& temporal, const std::string& destino) {
#ifdef _WIN32
    return MoveFileExA(temporal.c_str(), destino.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(temporal.c_str(), destino.c_str()) == 0;
#endif
}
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

namespace {

thread_local std::string t_errorGuardado;

bool Falla(const char* texto) {
    t_errorGuardado = texto;
    return false;
}

// The file a save of path really replaces: symbolic links are followed to the file they name
// (which need not exist yet), so saving through a link updates that file and keeps the link.
// False for a loop of links or one that cannot be read.
bool ResuelveEnlaces(const std::string& path, std::string& destino) {
#ifdef _WIN32
    // The program's own saves meet no symbolic links there: the target is the name as given.
    destino = path;
    return true;
#else
    std::string actual = path;
    for (int saltos = 0; saltos < 40; saltos++) {
        struct stat st;
        if (lstat(actual.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            destino = actual;
            return true;
        }
        std::vector<char> buf(4097);
        const ssize_t n = readlink(actual.c_str(), buf.data(), buf.size() - 1);
        if (n <= 0 || static_cast<size_t>(n) >= buf.size() - 1) return false;
        std::string enlace(buf.data(), static_cast<size_t>(n));
        if (enlace[0] != '/') {
            const size_t barra = actual.rfind('/');
            if (barra != std::string::npos) enlace = actual.substr(0, barra + 1) + enlace;
        }
        actual = enlace;
    }
    return false;
#endif
}

// A temporary file an earlier save of this target left behind when it was killed between
// creating it and the rename: the target's name, ".tmp" and the six characters mkstemp chose.
bool EsRestoDe(const char* entrada, const std::string& base) {
    const size_t largo = std::strlen(entrada);
    if (largo != base.size() + 10 || std::strncmp(entrada, base.c_str(), base.size()) != 0) return false;
    if (std::strncmp(entrada + base.size(), ".tmp", 4) != 0) return false;
    for (size_t i = base.size() + 4; i < largo; i++)
        if (!std::isalnum(static_cast<unsigned char>(entrada[i]))) return false;
    return true;
}

void BorraRestos(const std::string& destino) {
    const size_t barra = destino.rfind('/');
    const std::string carpeta = barra == std::string::npos ? "." : destino.substr(0, barra + 1);
    const std::string base = barra == std::string::npos ? destino : destino.substr(barra + 1);
    if (base.empty()) return;
    DIR* d = opendir(carpeta.c_str());
    if (!d) return;
    while (const dirent* e = readdir(d)) {
        if (!EsRestoDe(e->d_name, base)) continue;
        const std::string resto = (barra == std::string::npos ? std::string() : carpeta) + e->d_name;
        struct stat st;
#ifdef _WIN32
        const int r = stat(resto.c_str(), &st);
#else
        const int r = lstat(resto.c_str(), &st);
#endif
        if (r == 0 && S_ISREG(st.st_mode)) unlink(resto.c_str());
    }
    closedir(d);
}

bool SoloLectura(const std::string& destino, const struct stat& st) {
#ifdef _WIN32
    (void)destino;
    // The read-only attribute is the write bit of the mode there.
    return (st.st_mode & _S_IWRITE) == 0;
#else
    // access() answers yes to root for any mode, so the mode bits are asked as well.
    if ((st.st_mode & 0222) == 0) return true;
    if (st.st_uid == geteuid() && (st.st_mode & S_IWUSR) == 0) return true;
    return access(destino.c_str(), W_OK) != 0 && errno != ENOENT;
#endif
}

}  // namespace

const char* DameErrorGuardado() { return t_errorGuardado.c_str(); }
void OlvidaErrorGuardado() { t_errorGuardado.clear(); }

bool GuardaFicheroSeguro(const char* path, const uint8_t* datos, size_t tam) {
    CFicheroTemporal f;
    return f.Abre(path) && f.Escribe(datos, tam) && f.Termina();
}

// ---------------------------------------------------------------------------------------------

bool CFicheroTemporal::Abre(const char* path) {
    Descarta();
    t_errorGuardado.clear();
    if (!path || !*path) return Falla("No file name was given");
    if (!ResuelveEnlaces(path, destino)) return Falla("The file is a link that leads nowhere");
    struct stat viejo;
    existia = stat(destino.c_str(), &viejo) == 0;
    if (existia && S_ISDIR(viejo.st_mode)) return Falla("A folder of that name is in the way");
    if (existia && SoloLectura(destino, viejo)) return Falla("The file is read-only");
    if (existia) {
        modo = viejo.st_mode & 07777;
        uid = viejo.st_uid;
        gid = viejo.st_gid;
    } else {
        const mode_t m = umask(0);
        umask(m);
        modo = 0666 & ~m;
    }
    // What killed saves of this target left behind; a save in progress elsewhere would lose its
    // temporary file here, but two writers of one file lose one of the saves anyway.
    BorraRestos(destino);

    // Same folder as the target, so the rename cannot cross file systems.
    std::string t = destino + ".tmpXXXXXX";
    std::vector<char> plantilla(t.begin(), t.end());
    plantilla.push_back('\0');
    const int fd = mkstemp(plantilla.data());
    if (fd < 0) return Falla(errno == EACCES || errno == EROFS ? "The folder is read-only" : "The file could not be created");
    temporal.assign(plantilla.data());
    f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        std::remove(temporal.c_str());
        temporal.clear();
        return Falla("The file could not be created");
    }
    // Large pieces: a render writes a few kilobytes at a time. The buffer must be our own: the
    // C library keeps its default size when it is given none.
    buffer.resize(size_t(1) << 18);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    escritos = 0;
    enviados = 0;
    ok = true;
    return true;
}

bool CFicheroTemporal::Escribe(const void* datos, size_t n) {
    if (!f || !ok) return false;
    size_t escribir = n;
    if (g_limiteDisco >= 0 && escritos + n > static_cast<unsigned long long>(g_limiteDisco)) {
        escribir = escritos < static_cast<unsigned long long>(g_limiteDisco)
                       ? static_cast<size_t>(static_cast<unsigned long long>(g_limiteDisco) - escritos)
                       : 0;
        ok = false;
    }
    if (escribir && std::fwrite(datos, 1, escribir, f) != escribir) ok = false;
    escritos += escribir;
#if defined(__linux__)
    // Large files (renders) start going to the disk while the rest is still being made, so
    // that the sync before the rename has only the last piece left to wait for.
    constexpr uint64_t kTramoDisco = uint64_t(2) << 20;
    if (ok && escritos - enviados >= kTramoDisco) {
        if (std::fflush(f) != 0) ok = false;
        if (ok) sync_file_range(fileno(f), static_cast<off_t>(enviados), static_cast<off_t>(escritos - enviados),
                                SYNC_FILE_RANGE_WRITE);
        enviados = escritos;
    }
#endif
    if (!ok) Falla("The file could not be written (is the disk full?)");
    return ok;
}

bool CFicheroTemporal::EscribeEn(uint64_t en, const void* datos, size_t n) {
    if (!f || !ok) return false;
    if (en + n > escritos || en > static_cast<uint64_t>(LONG_MAX)) return ok = false;
    if (std::fseek(f, static_cast<long>(en), SEEK_SET) != 0 || std::fwrite(datos, 1, n, f) != n ||
        std::fseek(f, 0, SEEK_END) != 0)
        ok = false;
    if (!ok) Falla("The file could not be written (is the disk full?)");
    return ok;
}

bool CFicheroTemporal::Termina() {
    if (!f) return false;
    if (std::fflush(f) != 0) ok = false;
    if (ok && sincronizar && fsync(fileno(f)) != 0) ok = false;
    // mkstemp creates the file readable by its owner only: an existing file keeps its own mode
    // (and, where we may, its owner), a new one gets the usual permissions.
#ifndef _WIN32
    if (ok && existia && fchown(fileno(f), uid, gid) != 0) {
        // Only root may give a file away; anyone else keeps it as their own.
    }
    if (ok && fchmod(fileno(f), modo) != 0) ok = false;
#endif
    if (std::fclose(f) != 0) ok = false;
    f = nullptr;
    if (ok && !Reemplaza(temporal, destino)) ok = false;
    if (!ok) std::remove(temporal.c_str());
    temporal.clear();
    const bool r = ok;
    ok = false;
    if (!r) return Falla("The file could not be written (is the disk full?)");
    return true;
}

void CFicheroTemporal::Descarta() {
    if (f) {
        std::fclose(f);
        f = nullptr;
    }
    if (!temporal.empty()) std::remove(temporal.c_str());
    temporal.clear();
    ok = false;
}
