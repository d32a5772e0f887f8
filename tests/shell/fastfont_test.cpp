// Bitmap fonts: glyphs cut from a picture in a pack, printed into a plain memory surface and
// compared with a simple pixel-by-pixel model of what each print must leave.
#include "shell/fastfont.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/gen/contenido.h"
#include "assets/gen/fuentes.h"
#include "assets/gen/packwriter.h"
#include "assets/gen/tgawriter.h"
#include "platform/superfile.h"
#include "platform/tga.h"
#include "tests/platform/pruebas_ficheros.h"

namespace {

constexpr int kAlto = 16;
constexpr uint8_t kFondo = 0x5A;  // the surface's bytes before printing; black shadows show on it

// A glyph picture that tells characters apart: glyph n lights its top-left corner and, in
// column 4, rows 2 to 9 the bits of n (bit 0 on row 2).
CLienzo PictureCodigos(int ancho = 8) {
    CLienzo l(ancho, 256 * kAlto);
    for (int n = 0; n < 256; ++n) {
        l.Pon(0, n * kAlto, 255, 255, 255);
        for (int b = 0; b < 8; ++b)
            if (n & (1 << b)) l.Pon(4, n * kAlto + 2 + b, 255, 255, 255);
    }
    return l;
}

// The pack holding one picture, written to a temporary folder for the pack reader.
class PackFuente {
public:
    explicit PackFuente(const std::vector<uint8_t>& tga, const char* nombre = "skin\\Fonts\\T.tga") {
        CPackWriter w;
        EXPECT_TRUE(w.Anyade(nombre, tga));
        pack = std::make_unique<CSuperFile>(dir.Escribe("p.vqs", w.Construye()).c_str());
        EXPECT_TRUE(pack->IsOpen());
    }
    explicit PackFuente(std::vector<uint8_t>&& bytesPack, bool) {
        pack = std::make_unique<CSuperFile>(dir.Escribe("p.vqs", bytesPack).c_str());
        EXPECT_TRUE(pack->IsOpen());
    }
    CSuperFile* Pack() { return pack.get(); }

private:
    CarpetaTemporal dir;
    std::unique_ptr<CSuperFile> pack;
};

// A screen in memory with guard zones before and after it, so any write outside shows.
class Superficie {
public:
    static constexpr size_t kGuarda = 1 << 16;

    Superficie(int bpp, int ancho = 800, int alto = 600, int pitch = 0)
        : bpp(bpp), ancho(ancho), alto(alto), pitch(pitch ? pitch : ancho * (bpp / 8)),
          bytes(kGuarda * 2 + static_cast<size_t>(this->pitch) * alto, kFondo) {}

    uint8_t* Video() { return bytes.data() + kGuarda; }
    int Pitch() const { return pitch; }
    int Bpp() const { return bpp; }

    uint32_t Lee(int x, int y) const {
        const uint8_t* p = bytes.data() + kGuarda + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * (bpp / 8);
        uint32_t v = 0;
        for (int i = 0; i < bpp / 8; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
        return v;
    }
    void Pon(int x, int y, uint32_t c) {
        if (x < 0 || y < 0 || x >= ancho || y >= alto) return;
        uint8_t* p = bytes.data() + kGuarda + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * (bpp / 8);
        for (int i = 0; i < bpp / 8; ++i) p[i] = static_cast<uint8_t>(c >> (8 * i));
    }
    uint32_t Fondo() const {
        uint32_t v = 0;
        for (int i = 0; i < bpp / 8; ++i) v |= static_cast<uint32_t>(kFondo) << (8 * i);
        return v;
    }
    bool GuardasIntactas() const {
        for (size_t i = 0; i < kGuarda; ++i)
            if (bytes[i] != kFondo || bytes[bytes.size() - 1 - i] != kFondo) return false;
        return true;
    }
    bool Intacta() const {
        for (uint8_t b : bytes)
            if (b != kFondo) return false;
        return true;
    }
    const std::vector<uint8_t>& Bytes() const { return bytes; }

private:
    int bpp, ancho, alto, pitch;
    std::vector<uint8_t> bytes;
};

// What a pass must draw: every lit pixel of the picture's glyphs at the character positions,
// written one by one.
void Modelo(Superficie& s, const CLienzo& pic, int anchoglifo, int avance, int x, int y, const std::string& texto,
            uint32_t color) {
    for (size_t i = 0; i < texto.size(); ++i) {
        const int n = static_cast<unsigned char>(texto[i]);
        for (int r = 0; r < kAlto; ++r)
            for (int c = 0; c < anchoglifo && c < pic.Ancho(); ++c) {
                const uint8_t* p = pic.Pixel(c, n * kAlto + r);
                if (p && p[0] != 0) s.Pon(x + static_cast<int>(i) * avance + c, y + r, color);
            }
    }
}
void ModeloConSombra(Superficie& s, const CLienzo& pic, int ancho, int avance, int x, int y, const std::string& t,
                     uint32_t color) {
    Modelo(s, pic, ancho, avance, x + 2, y + 1, t, 0);
    Modelo(s, pic, ancho, avance, x, y, t, color);
}

// The character printed at (x, y) by the codes picture, or -1 when its corner is not lit.
int CodigoEn(const Superficie& s, int x, int y, uint32_t color) {
    if (s.Lee(x, y) != color) return -1;
    int n = 0;
    for (int b = 0; b < 8; ++b)
        if (s.Lee(x + 4, y + 2 + b) == color) n |= 1 << b;
    return n;
}

std::unique_ptr<CFastFont> Fuente(CSuperFile* pack, int bpp, int pitch, int ancho = 8, int avance = 8,
                                  const char* nombre = "skin\\Fonts\\T.tga") {
    auto f = std::make_unique<CFastFont>();
    EXPECT_EQ(f->Init(bpp, pitch, pack, nombre, static_cast<uint8_t>(ancho), static_cast<uint8_t>(avance)), 0);
    return f;
}

}  // namespace

TEST(CFastFont, InitCutsLitPixelsIntoOffsetsForThePitchAndDepth) {
    PackFuente pf(PictureCodigos().TGA(24));
    // 'A' is 0x41: the corner, then bits 0 and 6 on rows 2 and 8 of column 4.
    struct Caso {
        int bpp, pitch;
        int32_t esperados[3];
    } const casos[] = {
        {16, 1600, {0, 2 * 1600 + 4 * 2, 6 * 1600}},
        {24, 2400, {0, 2 * 2400 + 4 * 3, 6 * 2400}},
        {32, 3200, {0, 2 * 1600 + 4 * 2, 6 * 1600}},  // 2-byte units on a halved pitch
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.bpp);
        auto f = Fuente(pf.Pack(), c.bpp, c.pitch);
        const CFastFont::Glifo& g = f->DameGlifo('A');
        ASSERT_EQ(g.numpuntos, 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(g.puntos[i].offset, c.esperados[i]) << i;
            EXPECT_EQ(g.puntos[i].largo, 1);
        }
    }
}

TEST(CFastFont, PrintDrawsShadowThenTextAtEveryDepth) {
    const CLienzo pic = PictureCodigos();
    PackFuente pf(pic.TGA(24));
    struct Caso {
        int bpp;
        uint32_t color;
    } const casos[] = {{16, 0xF81F}, {24, 0x123456}, {32, 0x00ABCDEF}};
    // Codes from 128 on print their own glyphs.
    const std::string texto = "Hi \x80\xC8\xFF";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.bpp);
        Superficie s(c.bpp), modelo(c.bpp);
        auto f = Fuente(pf.Pack(), c.bpp, s.Pitch());
        f->SetVideoPointer(s.Video());
        f->SetColor(c.color);
        f->Print(10, 20, texto.c_str());
        ModeloConSombra(modelo, pic, 8, 8, 10, 20, texto, c.color);
        EXPECT_TRUE(s.Bytes() == modelo.Bytes());
        // The shadow's corner at (+2, +1), the text's own corner in the colour.
        EXPECT_EQ(s.Lee(12, 21), 0u);
        EXPECT_EQ(s.Lee(10, 20), c.color);
        EXPECT_EQ(CodigoEn(s, 10 + 4 * 8, 20, c.color), 0xC8);
        EXPECT_EQ(CodigoEn(s, 10 + 5 * 8, 20, c.color), 0xFF);
    }
    // 24-bit pixels are stored low, middle, high byte.
    Superficie s(24);
    auto f = Fuente(pf.Pack(), 24, s.Pitch());
    f->SetVideoPointer(s.Video());
    f->SetColor(0x123456);
    f->Print(0, 0, "A");
    EXPECT_EQ(s.Bytes()[Superficie::kGuarda + 0], 0x56);
    EXPECT_EQ(s.Bytes()[Superficie::kGuarda + 1], 0x34);
    EXPECT_EQ(s.Bytes()[Superficie::kGuarda + 2], 0x12);
}

TEST(CFastFont, ColorTypeAndClipPasses) {
    const CLienzo pic = PictureCodigos();
    PackFuente pf(pic.TGA(24));
    Superficie s(32);
    auto f = Fuente(pf.Pack(), 32, s.Pitch());
    f->SetVideoPointer(s.Video());
    f->SetColor(0x111111);

    {
        SCOPED_TRACE("PrintColor 0: black text, no shadow");
        Superficie modelo(32);
        f->PrintColor(30, 40, 0, "AB");
        Modelo(modelo, pic, 8, 8, 30, 40, "AB", 0);
        EXPECT_TRUE(s.Bytes() == modelo.Bytes());
        EXPECT_EQ(s.Lee(32, 41), s.Fondo());
    }
    {
        SCOPED_TRACE("PrintColor with a colour: shadow first");
        Superficie t(32), modelo(32);
        f->SetVideoPointer(t.Video());
        f->PrintColor(30, 40, 0xFF0000, "AB");
        ModeloConSombra(modelo, pic, 8, 8, 30, 40, "AB", 0xFF0000);
        EXPECT_TRUE(t.Bytes() == modelo.Bytes());
        EXPECT_EQ(t.Lee(32, 41), 0u);
    }
    {
        SCOPED_TRACE("PrintType: exactly count characters, NUL included, no shadow");
        Superficie t(32), modelo(32);
        f->SetVideoPointer(t.Video());
        const char texto[] = {'A', '\0', 'B'};
        f->PrintType(0, 0, texto, 3, 0x00FF00);
        Modelo(modelo, pic, 8, 8, 0, 0, std::string(texto, 3), 0x00FF00);
        EXPECT_TRUE(t.Bytes() == modelo.Bytes());
        EXPECT_EQ(CodigoEn(t, 8, 0, 0x00FF00), 0);
        EXPECT_EQ(CodigoEn(t, 16, 0, 0x00FF00), 'B');
        Superficie u(32);
        f->SetVideoPointer(u.Video());
        f->PrintType(0, 0, "AB", 0, 0x00FF00);
        EXPECT_TRUE(u.Intacta());
    }
    {
        SCOPED_TRACE("PrintClip: at most maximum characters, the text untouched");
        Superficie t(32), modelo(32);
        f->SetVideoPointer(t.Video());
        const std::string texto = "ABCDEFGH";
        std::string copia = texto;
        f->PrintClip(0, 100, 3, copia.c_str());
        EXPECT_EQ(copia, texto);
        ModeloConSombra(modelo, pic, 8, 8, 0, 100, "ABC", 0x111111);
        EXPECT_TRUE(t.Bytes() == modelo.Bytes());
        // A read-only literal is fine too: nothing is written into it. A shorter text prints whole.
        Superficie u(32), modelo2(32);
        f->SetVideoPointer(u.Video());
        f->PrintClip(0, 100, 3, "AB");
        ModeloConSombra(modelo2, pic, 8, 8, 0, 100, "AB", 0x111111);
        EXPECT_TRUE(u.Bytes() == modelo2.Bytes());
    }
}

TEST(CFastFont, LockedOrWithoutSurfacePrintsNothing) {
    PackFuente pf(PictureCodigos().TGA(24));
    Superficie s(32);
    auto f = Fuente(pf.Pack(), 32, s.Pitch());
    f->SetColor(0xFFFFFF);
    f->SetVideoPointer(s.Video());
    f->SetLock(true);
    uint32_t estado = 0;
    const std::string largo(40, 'A');
    f->Print(10, 10, "AB");
    f->PrintColor(10, 10, 0, "AB");
    f->PrintColor(10, 10, 5, "AB");
    f->PrintType(10, 10, "AB", 2, 5);
    f->PrintClip(10, 10, 1, "AB");
    f->PrintScroll(10, 10, &estado, 30, largo.c_str());
    EXPECT_TRUE(s.Intacta());
    EXPECT_EQ(estado, 0u) << "a locked scroll does not move";

    f->SetLock(false);
    f->SetVideoPointer(nullptr);
    f->Print(10, 10, "AB");
    f->PrintType(10, 10, "AB", 2, 5);
    f->SetVideoPointer(s.Video());
    f->Print(10, 10, nullptr);
    EXPECT_TRUE(s.Intacta());
}

TEST(CFastFont, PrintScrollSweepsTheWindowBackAndForth) {
    const CLienzo pic = PictureCodigos();
    PackFuente pf(pic.TGA(24));
    auto f = Fuente(pf.Pack(), 32, 3200);
    const uint32_t col = 0x00C0C0C0;
    f->SetColor(col);
    std::string texto;
    for (int i = 0; i < 40; ++i) texto += static_cast<char>('A' + i);

    // Runs of (offset shown, number of calls): one character every 32 calls, stopping one call
    // longer at each end before turning.
    std::vector<std::pair<int, int>> tramos;
    uint32_t estado = 0;
    // A strip just large enough for the window keeps the 1400 calls cheap.
    f->SetLimites(800, 20);
    for (int llamada = 0; llamada < 1400; ++llamada) {
        Superficie s(32, 800, 20);
        f->SetVideoPointer(s.Video());
        f->PrintScroll(0, 0, &estado, 30, texto.c_str());
        const int primero = CodigoEn(s, 0, 0, col) - 'A';
        ASSERT_GE(primero, 0);
        ASSERT_EQ(CodigoEn(s, 29 * 8, 0, col) - 'A', primero + 29) << "the window is 30 characters";
        ASSERT_EQ(s.Lee(30 * 8, 0), s.Fondo()) << "nothing past the window";
        if (tramos.empty() || tramos.back().first != primero)
            tramos.emplace_back(primero, 1);
        else
            ++tramos.back().second;
    }
    std::vector<std::pair<int, int>> esperados;
    for (int o = 0; o <= 10; ++o) esperados.emplace_back(o, o == 10 ? 33 : 32);
    for (int o = 9; o >= 0; --o) esperados.emplace_back(o, o == 0 ? 33 : 32);
    for (int o = 1; o <= 10; ++o) esperados.emplace_back(o, o == 10 ? 33 : 32);
    ASSERT_GE(tramos.size(), esperados.size());
    for (size_t i = 0; i < esperados.size(); ++i) EXPECT_EQ(tramos[i], esperados[i]) << i;

    // A text that fits is printed whole and leaves the state alone.
    f->SetLimites(800, 600);
    Superficie s(32), modelo(32);
    f->SetVideoPointer(s.Video());
    estado = 77;
    f->PrintScroll(0, 0, &estado, 30, "SHORT");
    EXPECT_EQ(estado, 77u);
    ModeloConSombra(modelo, pic, 8, 8, 0, 0, "SHORT", col);
    EXPECT_TRUE(s.Bytes() == modelo.Bytes());

    // A state left by a longer text starts this one's window at its last offset, never past it.
    Superficie t(32);
    f->SetVideoPointer(t.Video());
    estado = 500u << 5;
    f->PrintScroll(0, 0, &estado, 30, texto.c_str());
    EXPECT_EQ(CodigoEn(t, 0, 0, col), 'A' + 10);
    EXPECT_TRUE(t.GuardasIntactas());
}

TEST(CFastFont, MiniFontOverlapsTheLastColumnWithTheNextCharacter) {
    // Glyph width 5, advance 4: 'a' lights its last column, 'b' its first.
    CLienzo pic(5, 256 * kAlto);
    pic.Pon(4, 'a' * kAlto + 3, 255, 255, 255);
    pic.Pon(0, 'b' * kAlto + 5, 255, 255, 255);
    PackFuente pf(pic.TGA(24));
    Superficie s(32), modelo(32);
    auto f = Fuente(pf.Pack(), 32, s.Pitch(), 5, 4);
    f->SetVideoPointer(s.Video());
    f->PrintColor(100, 100, 0, "aab");
    Modelo(modelo, pic, 5, 4, 100, 100, "aab", 0);
    EXPECT_TRUE(s.Bytes() == modelo.Bytes());
    // The first 'a' ends in the column where the second 'a' starts; 'b' starts where that one ends.
    EXPECT_EQ(s.Lee(104, 103), 0u);
    EXPECT_EQ(s.Lee(108, 103), 0u);
    EXPECT_EQ(s.Lee(108, 105), 0u);
}

TEST(CFastFont, CharactersWhoseCellLeavesTheSurfaceAreSkipped) {
    const CLienzo pic = PictureCodigos();
    PackFuente pf(pic.TGA(24));
    const uint32_t col = 0xABCDEF;
    // Position of the text, and which of its characters "ABC" are printed. What must fit is the
    // reach of a glyph's lit pixels plus the shadow's room: these glyphs light columns 0 to 4 and
    // rows 0 to 8, so 7 by 10 pixels.
    struct Caso {
        int x, y;
        std::string impresos;  // '.' for a character left out
    } const casos[] = {
        {793 - 16, 590, "ABC"},  // the last character ends exactly at the right and bottom edges
        {794 - 16, 0, "AB."},
        {795, 0, "..."},
        {-5, 0, ".BC"},
        {-8, 0, ".BC"},
        {-9, 0, "..C"},
        {0, 584, "ABC"},  // a line near the bottom prints while its pixels fit
        {0, 591, "..."},
        {0, -1, "..."},
        {INT_MAX - 4, 0, "..."},
        {INT_MIN, INT_MIN, "..."},
        {0, INT_MAX, "..."},
    };
    for (int bpp : {16, 24, 32}) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::to_string(bpp) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
            Superficie s(bpp), modelo(bpp);
            auto f = Fuente(pf.Pack(), bpp, s.Pitch());
            f->SetVideoPointer(s.Video());
            f->SetColor(col & (bpp == 16 ? 0xFFFF : 0xFFFFFF));
            f->Print(c.x, c.y, "ABC");
            EXPECT_TRUE(s.GuardasIntactas());
            for (int i = 0; i < 3; ++i)
                if (c.impresos[i] != '.')
                    ModeloConSombra(modelo, pic, 8, 8, c.x + i * 8, c.y, std::string(1, c.impresos[i]),
                                    col & (bpp == 16 ? 0xFFFF : 0xFFFFFF));
            EXPECT_TRUE(s.Bytes() == modelo.Bytes());
        }
    }

    // Smaller limits, and a pitch narrower than the limits: both bound the cells.
    {
        Superficie s(32, 100, 50), modelo(32, 100, 50);
        auto f = Fuente(pf.Pack(), 32, s.Pitch());
        f->SetLimites(100, 50);
        f->SetVideoPointer(s.Video());
        f->SetColor(col);
        f->Print(80, 33, "ABC");  // 'A' and 'B' reach 87 and 95 with their shadows, 'C' 103
        ModeloConSombra(modelo, pic, 8, 8, 80, 33, "AB", col);
        EXPECT_TRUE(s.Bytes() == modelo.Bytes());
        f->Print(0, 34, "A");
        EXPECT_TRUE(s.GuardasIntactas());
    }
    // Passes without a shadow need no room for one: their characters print up to the very edge
    // (the pattern's last line number ends at x 800), and stop one pixel further.
    for (int bpp : {16, 24, 32}) {
        SCOPED_TRACE(bpp);
        const uint32_t c = col & (bpp == 16 ? 0xFFFF : 0xFFFFFF);
        Superficie s(bpp), modelo(bpp);
        auto f = Fuente(pf.Pack(), bpp, s.Pitch());
        f->SetVideoPointer(s.Video());
        f->PrintType(795 - 8, 591, "AB", 2, static_cast<int>(c));
        f->PrintColor(795 - 8, 0, 0, "AB");
        f->PrintType(796, 20, "A", 1, static_cast<int>(c));
        f->PrintType(0, 592, "A", 1, static_cast<int>(c));
        Modelo(modelo, pic, 8, 8, 795 - 8, 591, "AB", c);
        Modelo(modelo, pic, 8, 8, 795 - 8, 0, "AB", 0);
        EXPECT_TRUE(s.Bytes() == modelo.Bytes());
        EXPECT_TRUE(s.GuardasIntactas());
    }
    {
        Superficie s(24, 40, 600), modelo(24, 40, 600);
        auto f = Fuente(pf.Pack(), 24, s.Pitch());
        f->SetVideoPointer(s.Video());
        f->SetColor(col);
        f->Print(20, 0, "ABC");  // the pitch holds 40 pixels: only 'A' (20 .. 30) and 'B' fit
        ModeloConSombra(modelo, pic, 8, 8, 20, 0, "AB", col);
        EXPECT_TRUE(s.Bytes() == modelo.Bytes());
        EXPECT_TRUE(s.GuardasIntactas());
    }
}

TEST(CFastFont, PartialPicturesCutWhatTheyHold) {
    // All lit: 4 columns where the glyphs are 8 wide, and rows for six glyphs and a quarter.
    CLienzo pic(4, 100);
    pic.Rect(0, 0, 4, 100, 255, 255, 255);
    PackFuente pf(pic.TGA(24));
    auto f = Fuente(pf.Pack(), 32, 3200);
    for (int n = 0; n < 6; ++n) EXPECT_EQ(f->DameGlifo(static_cast<unsigned char>(n)).numpuntos, 64u) << n;
    EXPECT_EQ(f->DameGlifo(6).numpuntos, 16u);
    for (int n = 7; n < 256; ++n) ASSERT_EQ(f->DameGlifo(static_cast<unsigned char>(n)).numpuntos, 0u) << n;

    // A glyph of more than 256 lit pixels keeps its first 256, in reading order.
    CLienzo lleno(20, 256 * kAlto);
    lleno.Rect(0, 'X' * kAlto, 20, kAlto, 255, 255, 255);
    PackFuente pf2(lleno.TGA(24));
    Superficie s(32);
    auto g = Fuente(pf2.Pack(), 32, s.Pitch(), 20, 20);
    EXPECT_EQ(g->DameGlifo('X').numpuntos, 256u);
    g->SetVideoPointer(s.Video());
    g->PrintType(0, 0, "X", 1, 0x777777);
    EXPECT_EQ(s.Lee(19, 11), 0x777777u);
    EXPECT_EQ(s.Lee(15, 12), 0x777777u);
    EXPECT_EQ(s.Lee(16, 12), s.Fondo());
    EXPECT_EQ(s.Lee(0, 13), s.Fondo());
}

TEST(CFastFont, InitFailuresReturnOneAndLeaveNothingToPrint) {
    PackFuente pf(PictureCodigos().TGA(24));
    Superficie s(32);
    auto f = Fuente(pf.Pack(), 32, s.Pitch());
    ASSERT_GT(f->DameGlifo('A').numpuntos, 0u);

    EXPECT_EQ(f->Init(32, s.Pitch(), pf.Pack(), "skin\\Fonts\\Missing.tga", 8, 8), 1);
    EXPECT_EQ(f->Init(32, s.Pitch(), nullptr, "/nonexistent/font.tga", 8, 8), 1);
    EXPECT_EQ(f->Init(32, s.Pitch(), pf.Pack(), nullptr, 8, 8), 1);
    f->SetVideoPointer(s.Video());
    f->SetColor(0xFFFFFF);
    f->Print(0, 0, "AAAA");
    EXPECT_TRUE(s.Intacta()) << "no glyph of an earlier cut survives a failed one";

    for (int bpp : {0, 8, 15, 31, 64}) EXPECT_EQ(f->Init(bpp, s.Pitch(), pf.Pack(), "skin\\Fonts\\T.tga", 8, 8), 1) << bpp;
    f->Print(0, 0, "AAAA");
    EXPECT_TRUE(s.Intacta());

    // A picture too large for the work buffer is refused, not decoded past it.
    CLienzo grande(80, 256 * kAlto);
    PackFuente pf2(grande.TGA(24));
    EXPECT_EQ(f->Init(32, s.Pitch(), pf2.Pack(), "skin\\Fonts\\T.tga", 80, 80), 1);
}

TEST(CFastFont, DefaultSkinFontsCutAndFitTheirWidths) {
    PackFuente pf(ConstruyePackSkin(), true);
    struct Caso {
        const char* nombre;
        int ancho, avance;
    } const casos[] = {
        {"skin\\Fonts\\StdBig.tga", 8, 8}, {"skin\\Fonts\\Std.tga", 8, 8},   {"skin\\Fonts\\Small.tga", 7, 7},
        {"skin\\Fonts\\Mini.tga", 5, 4},   {"skin\\Fonts\\Big.tga", 12, 12}, {"skin\\Fonts\\Bigger.tga", 28, 28},
    };
    std::vector<unsigned char> buffer(kTamBufferGfx);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto f = Fuente(pf.Pack(), 32, 3200, c.ancho, c.avance, c.nombre);
        EXPECT_GT(f->DameGlifo('A').numpuntos, 0u);
        EXPECT_EQ(f->DameGlifo(' ').numpuntos, 0u);
        for (char k : std::string("$*+,0z\xE9"))
            EXPECT_GT(f->DameGlifo(static_cast<unsigned char>(k)).numpuntos, 0u) << static_cast<int>(k & 0xFF);

        int ancho = 0, alto = 0;
        ASSERT_EQ(AuxGfxFiles::LoadBitmap_(pf.Pack(), c.nombre, ancho, alto, buffer.data()), 0);
        EXPECT_EQ(ancho, c.ancho);
        EXPECT_EQ(alto, 256 * kAlto);
        // Every glyph but the key-off bar keeps a dark column before the next character.
        for (int n = 0; n < 256; ++n) {
            if (n == '*' || n == '+' || n == ',') continue;
            for (int r = 0; r < kAlto; ++r)
                for (int x = c.avance - 1; x < ancho; ++x)
                    ASSERT_EQ(buffer[(static_cast<size_t>(n * kAlto + r) * ancho + x) * 3], 0)
                        << "glyph " << n << " row " << r << " column " << x;
        }
    }
    // The key-off bar joins across its three cells.
    Superficie s(32);
    auto f = Fuente(pf.Pack(), 32, s.Pitch(), 8, 8, "skin\\Fonts\\Std.tga");
    f->SetVideoPointer(s.Video());
    f->PrintColor(0, 0, 0x00FFFFFF, "*+,");
    int fila = -1;
    for (int y = 0; y < kAlto && fila < 0; ++y)
        if (s.Lee(12, y) == 0x00FFFFFFu) fila = y;
    ASSERT_GE(fila, 0);
    for (int x = 1; x < 23; ++x) EXPECT_EQ(s.Lee(x, fila), 0x00FFFFFFu) << x;
}
