#include "shell/fastfont.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/tga.h"

namespace {

// Room kept right and below a character for its shadow, which falls at (+2, +1).
constexpr int kSombraX = 2;
constexpr int kSombraY = 1;

}  // namespace

void CFastFont::SetLimites(int ancho, int alto) {
    limiteancho = ancho > 0 ? ancho : 0;
    limitealto = alto > 0 ? alto : 0;
}

int CFastFont::Init(int bpp_, int pitch_, CSuperFile* pack, const char* nombre, uint8_t anchoglifo_,
                    uint8_t avance_) {
    // Whatever happens below, no glyph cut for an earlier mode may survive: its offsets would
    // belong to another pitch or depth.
    for (Glifo& g : glifos) g.numpuntos = g.ancho = g.alto = 0;
    if (bpp_ != 16 && bpp_ != 24 && bpp_ != 32) return 1;

    bpp = bpp_;
    pitchbytes = pitch_;
    pitch = bpp == 32 ? pitch_ / 2 : pitch_;
    avance = static_cast<uint16_t>(avance_ * (bpp == 24 ? 3 : 2));
    anchoglifo = anchoglifo_;
    avancepixeles = avance_;

    std::vector<unsigned char> trabajo(kTamBufferTrabajo);
    GfxFilesInfo info;
    info.pack = pack;
    info.nombre = nombre;
    info.buffer = trabajo.data();
    info.alpha = false;
    // The work buffer is smaller than the screen's line buffer: a larger picture is refused
    // instead of decoded past its end.
    info.tambuffer = kTamBufferTrabajo;
    if (!nombre || CGfxFiles::Load(&info) != 0) return 1;

    const int anchoimg = info.ancho > 0 ? info.ancho : 0;
    const int altoimg = info.alto > 0 ? info.alto : 0;
    // Only what the picture holds is cut; glyphs (or columns) it lacks stay empty.
    const int columnas = anchoglifo < anchoimg ? anchoglifo : anchoimg;
    const int unidad = bpp == 24 ? 3 : 2;

    for (int n = 0; n < 256; ++n) {
        Glifo& g = glifos[n];
        int filaprev = 0;
        int colprev = 0;
        for (int r = 0; r < kAltoGlifo && g.numpuntos < kMaxPuntos; ++r) {
            const long filaimg = static_cast<long>(n) * kAltoGlifo + r;
            if (filaimg >= altoimg) break;
            const unsigned char* fila = trabajo.data() + static_cast<size_t>(filaimg) * anchoimg * 3;
            for (int c = 0; c < columnas && g.numpuntos < kMaxPuntos; ++c) {
                if (fila[c * 3] == 0) continue;
                Punto& p = g.puntos[g.numpuntos++];
                p.offset = (r - filaprev) * pitch + c * unidad - colprev * unidad;
                p.largo = 1;
                if (c + 1 > g.ancho) g.ancho = static_cast<uint8_t>(c + 1);
                g.alto = static_cast<uint8_t>(r + 1);
                filaprev = r;
                colprev = c;
            }
        }
    }
    return 0;
}

void CFastFont::Pasada(int x, int y, const char* texto, uint32_t cuenta, uint32_t col, bool sombra, bool margen) {
    const int bytespixel = bpp / 8;
    if (!video || !texto || cuenta == 0 || pitchbytes <= 0 || bytespixel == 0) return;
    // Every character is checked as a whole: the reach of its lit pixels plus, for a print
    // with a shadow, the shadow's margin, so the character and its shadow are printed or left
    // out together and the glyph loop needs no test per pixel. A print without a shadow needs
    // no margin: the pattern's last line number ends at the screen's right edge. Text near the right or bottom edge still prints as long as
    // its pixels fit.
    // No glyph fits from a row at or below the bottom edge.
    if (y < 0 || y >= limitealto) return;
    const long long limitex = limiteancho < pitchbytes / bytespixel ? limiteancho : pitchbytes / bytespixel;

    const int dx = sombra ? kSombraX : 0;
    const int dy = sombra ? kSombraY : 0;
    const int mx = margen ? kSombraX : 0;
    const int my = margen ? kSombraY : 0;
    uint8_t* const fila = video + static_cast<size_t>(y + dy) * static_cast<size_t>(pitchbytes);
    const int multiplo = bpp == 32 ? 2 : 1;  // 32-bit offsets count 2-byte units
    const uint8_t c0 = static_cast<uint8_t>(col);
    const uint8_t c1 = static_cast<uint8_t>(col >> 8);
    const uint8_t c2 = static_cast<uint8_t>(col >> 16);
    const uint16_t c16 = static_cast<uint16_t>(col);

    for (uint32_t i = 0; i < cuenta; ++i) {
        const long long cx = static_cast<long long>(x) + static_cast<long long>(i) * avancepixeles;
        if (cx < 0) continue;
        const Glifo& g = glifos[static_cast<unsigned char>(texto[i])];
        if (g.numpuntos == 0) continue;
        if (cx + g.ancho + mx > limitex || static_cast<long long>(y) + g.alto + my > limitealto) continue;
        uint8_t* p = fila + static_cast<size_t>(cx + dx) * static_cast<size_t>(bytespixel);
        for (uint32_t k = 0; k < g.numpuntos; ++k) {
            const Punto& pt = g.puntos[k];
            p += static_cast<ptrdiff_t>(pt.offset) * multiplo;
            switch (bpp) {
            case 16:
                for (int l = 0; l < pt.largo; ++l) std::memcpy(p + l * 2, &c16, 2);
                break;
            case 32:
                for (int l = 0; l < pt.largo; ++l) std::memcpy(p + l * 4, &col, 4);
                break;
            default:
                for (int l = 0; l < pt.largo; ++l) {
                    p[l * 3] = c0;
                    p[l * 3 + 1] = c1;
                    p[l * 3 + 2] = c2;
                }
                break;
            }
        }
    }
}

void CFastFont::ConSombra(int x, int y, const char* texto, uint32_t cuenta, uint32_t col) {
    Pasada(x, y, texto, cuenta, 0, true, true);
    Pasada(x, y, texto, cuenta, col, false, true);
}

void CFastFont::Print(int x, int y, const char* texto) {
    if (bloqueado || !texto) return;
    ConSombra(x, y, texto, static_cast<uint32_t>(std::strlen(texto)), color);
}

void CFastFont::PrintColor(int x, int y, uint32_t c, const char* texto) {
    if (bloqueado || !texto) return;
    const uint32_t n = static_cast<uint32_t>(std::strlen(texto));
    if (c == 0)
        Pasada(x, y, texto, n, 0, false, false);
    else
        ConSombra(x, y, texto, n, c);
}

void CFastFont::PrintType(int x, int y, const char* texto, uint32_t cuenta, int c) {
    if (bloqueado || !texto) return;
    Pasada(x, y, texto, cuenta, static_cast<uint32_t>(c), false, false);
}

void CFastFont::PrintClip(int x, int y, uint32_t maximo, const char* texto) {
    if (bloqueado || !texto) return;
    // The text is the caller's, possibly read-only: it is cut by the count, never by a NUL
    // written into it.
    ConSombra(x, y, texto, static_cast<uint32_t>(strnlen(texto, maximo)), color);
}

void CFastFont::PrintScroll(int x, int y, uint32_t* estado, uint32_t ancho, const char* texto) {
    if (bloqueado || !texto) return;
    const size_t largo = std::strlen(texto);
    if (largo <= ancho || !estado) {
        ConSombra(x, y, texto, static_cast<uint32_t>(largo), color);
        return;
    }
    constexpr uint32_t kAtras = 0x80000000u;
    constexpr int kBitsPaso = 5;
    constexpr uint32_t kMascaraOffset = 0x03FFFFFFu;
    const uint32_t maxoffset = static_cast<uint32_t>(largo - ancho);
    uint32_t offset = (*estado >> kBitsPaso) & kMascaraOffset;
    // A state left by a longer text would start the window past this one's end.
    if (offset > maxoffset) {
        offset = maxoffset;
        *estado = (*estado & (kAtras | 31u)) | (offset << kBitsPaso);
    }
    ConSombra(x, y, texto + offset, ancho, color);

    if (!(*estado & kAtras)) {
        const uint32_t s = *estado + 1;
        *estado = ((s >> kBitsPaso) & kMascaraOffset) > maxoffset ? (kAtras | (maxoffset << kBitsPaso)) : s;
    } else {
        *estado = offset > 0 ? *estado - 1 : 0;
    }
}
