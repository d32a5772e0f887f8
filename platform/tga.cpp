/*
 * Decodes uncompressed and run-length true-colour TGA pictures, from a pack entry or a plain file,
 * into a top-down buffer. A request goes from AuxGfxFiles::LoadBitmap_ through the loader table to
 * the TGA loader, which tries the 24-bit reader and then the 32-bit one. Both readers run the same
 * Carga and LeePixeles; only the sink that writes each pixel differs. Loaders enter the shared
 * table in their constructor and leave it in their destructor, so the table holds pointers it does
 * not own.
 */
#include "platform/tga.h"

#include <cstdio>

#include "platform/log.h"
#include "platform/superfile.h"

CGfxFilesLoader* CGfxFilesLoader::m_loaders[CGfxFilesLoader::kMaxLoaders] = {};
int CGfxFilesLoader::m_nloaders = 0;

// Registered in this order at start-up: the base loader, which decodes nothing, then TGA.
CGfxFilesLoader GfxFiles;
CGfxFilesTGALoader GfxFilesTGALoader;

CGfxFilesLoader::CGfxFilesLoader() {
    if (m_nloaders < kMaxLoaders) m_loaders[m_nloaders++] = this;
}

CGfxFilesLoader::~CGfxFilesLoader() {
    // A loader that ends must not stay in the table as a dangling pointer.
    for (int i = 0; i < m_nloaders; ++i) {
        if (m_loaders[i] != this) continue;
        // Moves the later entries down one place instead of swapping in the last, because Load
        // asks in registration order: A, B, C without A becomes B, C.
        for (int j = i; j + 1 < m_nloaders; ++j) m_loaders[j] = m_loaders[j + 1];
        m_loaders[--m_nloaders] = nullptr;
        break;
    }
}

int CGfxFilesLoader::_Load(GfxFilesInfo*) { return 1; }

int CGfxFilesLoader::Load(GfxFilesInfo* info) {
    if (!info) return 1;
    for (int i = 0; i < m_nloaders; ++i)
        if (m_loaders[i] && m_loaders[i]->_Load(info) == 0) return 0;
    return 1;
}

int CGfxFilesTGALoader::_Load(GfxFilesInfo* info) {
    // A 32-bit picture fails here on its depth, right after the header, and the second call opens
    // it afresh. The readers' separate result codes end here: callers see just 0 or 1.
    if (CargaTGA(info->pack, info->nombre, info->ancho, info->alto, info->buffer, info->bits, info->tambuffer) == 0)
        return 0;
    if (CargaTGAMask(info->pack, info->nombre, info->ancho, info->alto, info->buffer, info->bits, info->alpha,
                     info->tambuffer) == 0)
        return 0;
    return 1;
}

namespace AuxGfxFiles {

int LoadBitmap_(CSuperFile* pack, const char* name, int& ancho, int& alto, unsigned char* buffer, int& bits,
                bool alpha) {
    // tambuffer keeps its default, so buffer must hold kTamBufferGfx bytes however small the
    // expected picture is.
    GfxFilesInfo info;
    info.pack = pack;
    info.nombre = name;
    info.buffer = buffer;
    info.alpha = alpha;
    const int r = CGfxFiles::Load(&info);
    ancho = r == 0 ? info.ancho : 0;
    alto = r == 0 ? info.alto : 0;
    bits = r == 0 ? info.bits : 0;
    return r;
}

int LoadBitmap_(CSuperFile* pack, const char* name, int& ancho, int& alto, unsigned char* buffer) {
    int bits = 0;
    return LoadBitmap_(pack, name, ancho, alto, buffer, bits, false);
}

}  // namespace AuxGfxFiles

namespace {

constexpr int kTamCabecera = 18;

// Where the pixels come from: an entry of a pack or a plain file. Knows how many bytes remain,
// so a header that claims more pixels than the data holds is refused before decoding.
class CFuente {
public:
    // The pack is borrowed and has a single cursor, so no other entry of it may be opened while
    // this source is being read.
    CFuente(CSuperFile* pack, const char* nombre) : pack(pack) {
        if (!nombre) return;
        if (pack) {
            abierta = pack->IsOpen() && pack->open(nombre);
            if (abierta) quedan = pack->filesize();
            return;
        }
        f = std::fopen(nombre, "rb");
        if (!f) return;
        if (std::fseek(f, 0, SEEK_END) == 0) {
            const long tam = std::ftell(f);
            if (tam >= 0) quedan = static_cast<uint64_t>(tam);
        }
        abierta = std::fseek(f, 0, SEEK_SET) == 0;
    }
    ~CFuente() {
        if (f) std::fclose(f);
    }
    CFuente(const CFuente&) = delete;
    CFuente& operator=(const CFuente&) = delete;

    bool Abierta() const { return abierta; }
    uint64_t Quedan() const { return quedan; }

    bool Lee(void* destino, uint32_t n) {
        if (n > quedan) return false;
        // Counted off before the read, so a read that fails still uses up its bytes; one refused
        // for its size changes nothing.
        quedan -= n;
        if (n == 0) return true;
        if (pack) return pack->read(destino, n) == 1;
        return std::fread(destino, 1, n, f) == n;
    }
    // Skips by reading, which works alike for packs and plain files: 600 bytes go as 256, 256 and
    // 88.
    bool Salta(uint64_t n) {
        uint8_t basura[256];
        while (n > 0) {
            const uint32_t trozo = n > sizeof basura ? sizeof basura : static_cast<uint32_t>(n);
            if (!Lee(basura, trozo)) return false;
            n -= trozo;
        }
        return true;
    }

private:
    CSuperFile* pack;
    FILE* f = nullptr;
    bool abierta = false;
    uint64_t quedan = 0;
};

// Reads pixels of bpb bytes in file order and hands each one, with its place in the top-down
// buffer, to the sink. Uncompressed data must hold every pixel; run-length data must produce
// them all. False refuses the picture.
template <class Sumidero>
bool LeePixeles(CFuente& fuente, int ancho, int alto, int bpb, bool rle, bool arribaabajo, bool derechaizq,
                Sumidero pon) {
    const uint64_t total = static_cast<uint64_t>(ancho) * static_cast<uint64_t>(alto);
    // Maps the k-th pixel in the file to its buffer index. In a 4 x 3 picture stored bottom row
    // first, k = 1 is file row 0, column 1, so it lands in row 2 at index 9; stored right to left
    // as well, it lands at index 10.
    auto destino = [&](uint64_t k) {
        const uint64_t filafichero = k / static_cast<uint64_t>(ancho);
        const uint64_t colfichero = k % static_cast<uint64_t>(ancho);
        const uint64_t fila = arribaabajo ? filafichero : static_cast<uint64_t>(alto) - 1 - filafichero;
        const uint64_t col = derechaizq ? static_cast<uint64_t>(ancho) - 1 - colfichero : colfichero;
        return fila * static_cast<uint64_t>(ancho) + col;
    };
    uint8_t px[4] = {};
    if (!rle) {
        // Only uncompressed data can be measured beforehand; a run-length picture's size shows as
        // its packets are read.
        if (fuente.Quedan() < total * static_cast<uint64_t>(bpb)) return false;
        // Row by row, so each file row costs one read.
        uint8_t fila[4 * 512];
        const uint32_t porfila = static_cast<uint32_t>(ancho);
        for (uint64_t k = 0; k < total;) {
            // Pixels left in this row, taken at most 512 at a time to fit fila: a row of 800 is
            // read as 512 and then 288.
            const uint64_t resto = porfila - k % porfila;
            const uint32_t n = static_cast<uint32_t>(resto < 512 ? resto : 512);
            if (!fuente.Lee(fila, n * static_cast<uint32_t>(bpb))) return false;
            for (uint32_t i = 0; i < n; ++i, ++k) pon(destino(k), fila + i * static_cast<uint32_t>(bpb));
        }
        return true;
    }
    for (uint64_t k = 0; k < total;) {
        uint8_t cab;
        if (!fuente.Lee(&cab, 1)) return false;
        // The low 7 bits hold the count less one, the top bit the kind: 0x83 repeats one pixel 4
        // times, 0x03 is followed by 4 separate pixels. Since k runs over the whole picture, a
        // packet may cross a row end.
        const uint64_t n = (cab & 0x7F) + 1u;
        // A packet that runs past the last pixel is cut there: its extra pixels have no place.
        const uint64_t cuantos = n < total - k ? n : total - k;
        if (cab & 0x80) {
            if (!fuente.Lee(px, static_cast<uint32_t>(bpb))) return false;
            for (uint64_t i = 0; i < cuantos; ++i, ++k) pon(destino(k), px);
        } else {
            for (uint64_t i = 0; i < n; ++i) {
                if (!fuente.Lee(px, static_cast<uint32_t>(bpb))) return false;
                if (i < cuantos) pon(destino(k++), px);
            }
        }
    }
    return true;
}

struct CabeceraTGA {
    int idlen = 0;
    int tipomapa = 0;
    int tipo = 0;
    int largomapa = 0;
    int bitsmapa = 0;
    int ancho = 0;
    int alto = 0;
    int bits = 0;
    int descriptor = 0;
};

// Signed, so a stored size of 32768 or more turns negative and Carga refuses it.
int I16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }
int U16(const uint8_t* p) { return p[0] | p[1] << 8; }

// Common path of both readers: opens, checks the header, skips what precedes the pixels and
// reads them through the sink. On failure the sizes are 0.
template <class Sumidero>
int Carga(CSuperFile* pack, const char* name, int& ancho, int& alto, unsigned char* buffer, int bitsesperados,
          uint32_t tambuffer, Sumidero pon) {
    ancho = alto = 0;
    CFuente fuente(pack, name);
    if (!fuente.Abierta()) return kTGANoAbre;
    uint8_t h[kTamCabecera];
    if (!fuente.Lee(h, kTamCabecera)) return kTGATamanyo;
    CabeceraTGA c;
    c.idlen = h[0];
    c.tipomapa = h[1];
    c.tipo = h[2];
    c.largomapa = U16(h + 5);
    c.bitsmapa = h[7];
    c.ancho = I16(h + 12);
    c.alto = I16(h + 14);
    c.bits = h[16];
    c.descriptor = h[17];
    if (c.tipo != 2 && c.tipo != 10) return kTGATipo;
    if (c.bits != bitsesperados) return kTGAProfundidad;
    if (c.ancho <= 0 || c.alto <= 0) return kTGATamanyo;
    // Counts the 3 bytes written per pixel, not the depth in the file: 800 x 600 needs 1440000. In
    // 64 bits the product of two 15-bit sizes cannot overflow.
    const uint64_t bytes = static_cast<uint64_t>(c.ancho) * static_cast<uint64_t>(c.alto) * 3;
    if (!buffer || bytes > tambuffer) {
        Log.printf("picture %s: %i x %i does not fit the buffer\n", name, c.ancho, c.alto);
        return kTGATamanyo;
    }
    // The ID field and a colour map (unused by true-colour pixels) lie between header and pixels.
    const uint64_t mapa = c.tipomapa != 0 ? static_cast<uint64_t>(c.largomapa) * ((c.bitsmapa + 7) / 8) : 0;
    // Map entries take whole bytes: 256 entries of 15 bits are 256 * 2 = 512 bytes to skip.
    if (!fuente.Salta(static_cast<uint64_t>(c.idlen) + mapa)) return kTGATamanyo;
    const bool arribaabajo = (c.descriptor & 0x20) != 0;
    const bool derechaizq = (c.descriptor & 0x10) != 0;
    // Pixels go out as they are decoded, so a failure here can leave buffer partly overwritten.
    if (!LeePixeles(fuente, c.ancho, c.alto, bitsesperados / 8, c.tipo == 10, arribaabajo, derechaizq, pon)) {
        Log.printf("picture %s: its data end before its %i x %i pixels\n", name, c.ancho, c.alto);
        return kTGATamanyo;
    }
    ancho = c.ancho;
    alto = c.alto;
    return kTGAOk;
}

}  // namespace

int CargaTGA(CSuperFile* pack, const char* name, int& ancho, int& alto, unsigned char* buffer, int& bits,
             uint32_t tambuffer) {
    const int r = Carga(
        pack, name, ancho, alto, buffer, 24, tambuffer,
        [buffer](uint64_t i, const uint8_t* p) {
            unsigned char* d = buffer + i * 3;
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
        });
    if (r == kTGAOk) bits = 24;
    return r;
}

int CargaTGAMask(CSuperFile* pack, const char* name, int& ancho, int& alto, unsigned char* buffer, int& bits,
                 bool alpha, uint32_t tambuffer) {
    const bool desdepack = pack != nullptr;
    const int r = Carga(
        pack, name, ancho, alto, buffer, 32, tambuffer,
        [buffer, desdepack, alpha](uint64_t i, const uint8_t* p) {
            uint8_t b = p[0], g = p[1], rr = p[2];
            const uint8_t a = p[3];
            bool transparente;
            if (desdepack) {
                // Raising black must come before transparency is applied, or the transparent
                // pixels would be raised too. An alpha of exactly 128 stays visible in either
                // mode.
                if (b == 0 && g == 0 && rr == 0) b = g = rr = 1;
                transparente = alpha ? a > 128 : a < 128;
            } else {
                transparente = a < 128;
            }
            if (transparente) b = g = rr = 0;
            unsigned char* d = buffer + i * 3;
            d[0] = b;
            d[1] = g;
            d[2] = rr;
        });
    // The value 32 tells CVideo::CargaEn that (0, 0, 0) marks transparent pixels.
    if (r == kTGAOk) bits = 32;
    return r;
}
