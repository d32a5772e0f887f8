// Field-by-field reading and writing of file formats, and saving that never destroys the old
// file before the new one is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// printf-style text for error and warning messages (cut at 255 characters).
std::string FormatoTexto(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Reads a whole file into memory. False (and an empty buffer) when it cannot be opened or read,
// or is larger than maximo bytes.
bool LeeFicheroEntero(const char* path, std::vector<uint8_t>& datos, size_t maximo = size_t(1) << 30);

// Bounded reader over bytes in memory. Reading past the end yields zeros and sets a sticky
// failure flag, so a parser can read a whole record and check once.
class CLectorBytes {
public:
    CLectorBytes(const uint8_t* datos, size_t tam) : datos(datos), tam(tam) {}
    explicit CLectorBytes(const std::vector<uint8_t>& v) : datos(v.data()), tam(v.size()) {}

    size_t Pos() const { return pos; }
    size_t Tam() const { return tam; }
    size_t Quedan() const { return pos < tam ? tam - pos : 0; }
    bool Fallo() const { return fallo; }
    bool Fin() const { return pos >= tam; }
    // Moves to an absolute position; past the end fails.
    bool Ve(size_t p);
    bool Salta(size_t n);

    uint8_t U8();
    int8_t I8() { return static_cast<int8_t>(U8()); }
    uint16_t U16();  // little-endian
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32();     // bit for bit
    uint16_t U16BE();
    uint32_t U32BE();
    // Copies n bytes (zeros past the end).
    bool Bytes(void* destino, size_t n);
    // A NUL-terminated string of at most maximo - 1 characters stored into destino (always
    // terminated); the rest of a longer string is skipped up to its NUL.
    bool Cadena(char* destino, size_t maximo);
    // A fixed field of n bytes as text (cut at the first NUL, terminated, at most maximo - 1).
    void Texto(char* destino, size_t maximo, size_t n);
    const uint8_t* Puntero() const { return datos + (pos < tam ? pos : tam); }

private:
    const uint8_t* datos;
    size_t tam;
    size_t pos = 0;
    bool fallo = false;
};

// Writer into memory with patching, for chunk lengths written after their content.
class CEscritorBytes {
public:
    void U8(uint8_t v) { datos.push_back(v); }
    void I8(int8_t v) { U8(static_cast<uint8_t>(v)); }
    void U16(uint16_t v);
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v);
    void U16BE(uint16_t v);
    void U32BE(uint32_t v);
    void Bytes(const void* p, size_t n);
    void Ceros(size_t n) { datos.insert(datos.end(), n, 0); }
    // The text's bytes and a NUL; null writes a single NUL.
    void Cadena(const char* texto);
    // A fixed field of n bytes: the text cut to n, zero-filled.
    void Texto(const char* texto, size_t n);
    size_t Pos() const { return datos.size(); }
    void ParcheaU16(size_t en, uint16_t v);
    void ParcheaU32(size_t en, uint32_t v);
    const std::vector<uint8_t>& Datos() const { return datos; }
    std::vector<uint8_t>& Datos() { return datos; }

private:
    std::vector<uint8_t> datos;
};

// Writes the bytes to a temporary file in the target's folder, checks every write and the
// close, then renames it over the target. On any failure the temporary file is removed, the
// old file is left as it was, and false is returned with the reason in DameErrorGuardado.
// A read-only target is refused; an existing file keeps its mode; a symbolic link is followed
// and the file it names is replaced, not the link. Temporary files that killed saves of the
// same target left behind are removed first.
bool GuardaFicheroSeguro(const char* path, const uint8_t* datos, size_t tam);
inline bool GuardaFicheroSeguro(const char* path, const std::vector<uint8_t>& datos) {
    return GuardaFicheroSeguro(path, datos.data(), datos.size());
}
// Why the calling thread's last GuardaFicheroSeguro failed, as a sentence for the user; "" after
// a success or OlvidaErrorGuardado.
const char* DameErrorGuardado();
void OlvidaErrorGuardado();
// Test hook: when set, the next writes of GuardaFicheroSeguro fail after this many bytes, as a
// full disk would. -1 turns it off.
void SimulaDiscoLlenoTrasBytes(long long bytes);

// A file written piece by piece into a temporary file in the target's folder and renamed over
// the target by Termina, for output too large to keep in memory; GuardaFicheroSeguro is one
// write through it, so both treat targets alike (read-only, links, mode, leftovers). Every write
// is checked; any failure, or destruction without Termina, removes the temporary file and leaves
// the old file as it was, with the reason in DameErrorGuardado. The full-disk test hook counts
// the bytes written here too.
class CFicheroTemporal {
public:
    CFicheroTemporal() = default;
    ~CFicheroTemporal() { Descarta(); }
    CFicheroTemporal(const CFicheroTemporal&) = delete;
    CFicheroTemporal& operator=(const CFicheroTemporal&) = delete;

    bool Abre(const char* path);
    // Appends n bytes; false once any write has failed.
    bool Escribe(const void* datos, size_t n);
    // Overwrites n bytes at offset en of what was written (a header patched at the end).
    bool EscribeEn(uint64_t en, const void* datos, size_t n);
    // Flushes, syncs, closes, gives the usual permissions and renames over the target.
    bool Termina();
    // Termina renames without waiting for the disk first: for large files that can be made
    // again (renders), where the wait costs more than the making. The old file still stays
    // whole until the new one is complete; the file systems that reorder a rename before the
    // data (without the replace-by-rename ordering of ext4) could lose both on a power cut.
    void SinSincronizar() { sincronizar = false; }
    void Descarta();

private:
    FILE* f = nullptr;
    std::vector<char> buffer;
    std::string destino, temporal;
    uint64_t escritos = 0;
    uint64_t enviados = 0;  // bytes whose write to the disk has been started
    bool ok = false;
    bool sincronizar = true;
    // What the replaced file had, to give the new one.
    bool existia = false;
    uint32_t modo = 0, uid = 0, gid = 0;
};
