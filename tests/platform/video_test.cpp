// The video base: colour packing, the surface table, bitmap loads, buffer copies and the line
// drawer, through a device whose surfaces are plain memory fenced by guard bytes. Every row
// also carries padding past its last pixel, fenced the same way, so a write one pixel too far
// right shows instead of landing on the next row.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assets/gen/packwriter.h"
#include "assets/gen/tgawriter.h"
#include "platform/superfile.h"
#include "platform/video.h"
#include "tests/platform/pruebas_ficheros.h"

namespace {

constexpr uint8_t kGuarda = 0xA5;
constexpr int kBanda = 64;    // guard bytes before and after each surface
constexpr int kRelleno = 8;   // guard bytes at the end of every row

// Plain memory posing as a surface. A row of 40 pixels at 3 bytes has a pitch of 40 x 3 + 8 = 128,
// so code that steps by width instead of pitch drifts into the padding and is caught by
// GuardasIntactas().
struct Memoria {
    int ancho = 0, alto = 0, bytes = 0, pitch = 0;
    std::vector<uint8_t> datos;  // band, alto rows of pitch bytes, band

    Memoria(int w, int h, int b) : ancho(w), alto(h), bytes(b), pitch(w * b + kRelleno) {
        // Everything starts as guard bytes and then the pixel area alone is set to 0, which leaves
        // the two bands and the row padding as the fence.
        datos.assign(static_cast<size_t>(kBanda * 2 + pitch * h), kGuarda);
        for (int y = 0; y < h; ++y) std::memset(Fila(y), 0, static_cast<size_t>(w * b));
    }
    uint8_t* Fila(int y) { return datos.data() + kBanda + static_cast<size_t>(y) * pitch; }
    // Reads the lowest byte first whatever the host's own order: bytes 0x56, 0x34, 0x12 in a
    // 24-bit surface come back as 0x123456.
    uint32_t Px(int x, int y) {
        const uint8_t* p = Fila(y) + x * bytes;
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
        return v;
    }
    // Stores as many low bytes as a pixel has and drops the rest, so a 32-bit value put into a
    // 16-bit surface keeps its low half.
    void Pon(int x, int y, uint32_t v) {
        for (int i = 0; i < bytes; ++i) Fila(y)[x * bytes + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    // Guard bands and row padding untouched.
    bool GuardasIntactas() {
        for (int i = 0; i < kBanda; ++i)
            if (datos[i] != kGuarda || datos[datos.size() - 1 - i] != kGuarda) return false;
        for (int y = 0; y < alto; ++y)
            for (int i = ancho * bytes; i < pitch; ++i)
                if (Fila(y)[i] != kGuarda) return false;
        return true;
    }
    // Places holding a value other than fondo.
    std::set<std::pair<int, int>> Pintados(uint32_t fondo = 0) {
        // Pixels equal to fondo cannot be told from untouched ones; a black shadow on a black
        // screen is therefore missing from the set.
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < alto; ++y)
            for (int x = 0; x < ancho; ++x)
                if (Px(x, y) != fondo) s.insert({x, y});
        return s;
    }
};

enum class Formato { R565, R888x24, R888x32 };

// Takes the place of a real device: the CVideo base works out ids, colours and clipping, and
// reaches memory through the overrides below, some of which record what they were asked. creadas,
// destruidas, claves and bloqueos let a test check calls that leave no pixels behind.
class CVideoMemoria : public CVideo {
public:
    // The colour fields come first, because the screen's bytes per pixel follow from bpp: (16 + 7)
    // / 8 gives 2, and 24 gives 3.
    explicit CVideoMemoria(Formato f = Formato::R565, int anchopantalla = 800, int altopantalla = 600) {
        if (f == Formato::R565) {
            Formato16();
        } else {
            // For each channel the loss is 8 minus its bits and the shift is the place of its
            // lowest bit; red 0x12 lands at 0x120000.
            rbits = gbits = bbits = 8;
            rloss = gloss = bloss = 0;
            rshift = 16;
            gshift = 8;
            bshift = 0;
            bpp = f == Formato::R888x24 ? 24 : 32;
        }
        pantalla = std::make_unique<Memoria>(anchopantalla, altopantalla, (bpp + 7) / 8);
        PonTamPantalla(anchopantalla, altopantalla);
    }
    void Formato16() {
        // Red 0xF8 goes to (0xF8 >> 3) << 11 = 0xF800; green keeps one bit more than the others.
        rbits = 5, rloss = 3, rshift = 11;
        gbits = 6, gloss = 2, gshift = 5;
        bbits = 5, bloss = 3, bshift = 0;
        bpp = 16;
    }

    // Fills in the record the base looks at: handle, ancho and alto. An id already in use gets
    // fresh memory and the earlier block is freed. creadas counts after the range check, so a
    // refused id leaves it alone.
    int NEWSurface(int id, int w, int h) override {
        if (id < 0 || id >= kMaxSurfaces) return 0;
        mem[id] = std::make_unique<Memoria>(w, h, (bpp + 7) / 8);
        surfaces[id].handle = mem[id].get();
        surfaces[id].ancho = w;
        surfaces[id].alto = h;
        ++creadas;
        return 0;
    }
    // Clears the handle together with the memory, so no pointer to freed storage stays in the
    // table, and notes the id even if it held no surface.
    void DestroySurface(int id) override {
        if (id < 0 || id >= kMaxSurfaces) return;
        mem[id].reset();
        surfaces[id].handle = nullptr;
        destruidas.push_back(id);
    }
    int Init(int, int, int, void*, bool, bool) override { return 0; }
    void Uninit() override {}
    void Flip() override {}
    void LockSurface(int id, LockedSurface* out) override {
        *out = LockedSurface();
        // A refused lock leaves the default LockedSurface in out and is not counted; an unlock
        // after it would take bloqueos below 0, which the checks for 0 also catch.
        if (id < 0 || id >= kMaxSurfaces || !mem[id]) return;
        Memoria& m = *mem[id];
        out->pixels = m.Fila(0);
        out->pitch = m.pitch;
        out->ancho = m.ancho;
        out->rbits = rbits, out->rshift = rshift, out->rloss = rloss;
        out->gbits = gbits, out->gshift = gshift, out->gloss = gloss;
        out->bbits = bbits, out->bshift = bshift, out->bloss = bloss;
        out->bpp = bpp;
        ++bloqueos;
    }
    // Pays back one lock whatever the id; 0 at the end of a test means locks and unlocks were
    // balanced.
    void UnLockSurface(int) override { --bloqueos; }
    void* Lock(int* pitch) override {
        *pitch = pantalla->pitch;
        return pantalla->Fila(0);
    }
    void UnLock() override {}
    void DibujaBitmap(int, int, int) override {}
    void DibujaBitmapTam(int, int, int, int, int, int) override {}
    void DibujaTrozo1Bitmap(int, int, int, int, int) override {}
    void DibujaBitmapTrozoTam(int, int, int, int, int, int, int, int) override {}
    int RestoreSurface(int) override { return 0; }
    // Only notes the request, so claves shows which surfaces were keyed, with which value and in
    // what order.
    void PonColorKey(int id, uint32_t key) override { claves.push_back({id, key}); }

    // The screen locked as the shell does it, with lines going to it.
    void BloqueaPantalla() {
        // Has to run before a test draws: until SetLinesBuffer has a target, Polyline leaves the
        // screen alone.
        int pitch = 0;
        void* p = Lock(&pitch);
        SetLinesBuffer(p, pitch);
    }
    // Changes the depth alone; the channel layout and the memory already made stay as they were.
    void PonBpp(int b) { bpp = b; }
    // The memory stays owned here, so the pointer dies with DestroySurface for that id or with the
    // device.
    Memoria* Surf(int id) { return id >= 0 && id < kMaxSurfaces ? mem[id].get() : nullptr; }

    std::unique_ptr<Memoria> pantalla;
    std::unique_ptr<Memoria> mem[kMaxSurfaces];
    std::vector<int> destruidas;
    std::vector<std::pair<int, uint32_t>> claves;
    int creadas = 0;
    int bloqueos = 0;
};

// A pack holding the pictures of one test.
class PackPrueba {
public:
    void Anyade(const std::string& nombre, const std::vector<uint8_t>& datos) { EXPECT_TRUE(w.Anyade(nombre, datos)); }
    // Writes out what was added so far; later entries need another call. The returned pack belongs
    // to this object and is replaced by the next call, so PackPrueba has to outlive its use.
    CSuperFile* Abre() {
        sf = std::make_unique<CSuperFile>(dir.Escribe("p.vqs", w.Construye()).c_str());
        EXPECT_TRUE(sf->IsOpen());
        return sf.get();
    }

private:
    // First member, so destroyed last: the pack object goes before the folder of its file.
    CarpetaTemporal dir;
    CPackWriter w;
    std::unique_ptr<CSuperFile> sf;
};

using Puntos = std::set<std::pair<int, int>>;

}  // namespace

TEST(CVideoColour, PacksAndUnpacksTheScreenFormat) {
    CVideoMemoria v(Formato::R565);
    EXPECT_EQ(v.DameRGB(255, 255, 255), 0xFFFFu);
    // 1 >> 3 and 1 >> 2 are both 0, so the plain packing loses the colour.
    EXPECT_EQ(v.DameRGB(1, 1, 1), 0u);
    // 0x0821 is the lowest bit of each channel: 0x0800 + 0x0020 + 0x0001. DameRGBAlpha(8, 0, 0)
    // below already packs to a nonzero value and stays as it is.
    EXPECT_EQ(v.DameRGBAlpha(1, 1, 1), 0x0821u) << "a visible colour never packs to the transparent 0";
    EXPECT_EQ(v.DameRGBAlpha(0, 0, 0), 0u);
    EXPECT_EQ(v.DameRGBAlpha(8, 0, 0), 0x0800u);
    EXPECT_EQ(v.DameRGB(0xF8, 0, 0), 0xF800u);
    EXPECT_EQ(v.DameRGB(0, 0xFC, 0), 0x07E0u);
    // Each channel back alone: the bits of the channels above are not part of it.
    EXPECT_EQ(v.DameR(0xFFFF), 0xF8u);
    EXPECT_EQ(v.DameG(0xFFFF), 0xFCu);
    EXPECT_EQ(v.DameB(0xFFFF), 0xF8u);
    EXPECT_EQ(v.DameG(0xF800), 0u);
    EXPECT_EQ(v.DameB(0x07E0), 0u);

    CVideoMemoria v32(Formato::R888x32);
    EXPECT_EQ(v32.DameRGB(0x12, 0x34, 0x56), 0x123456u);
    // The byte above red, 0xFF here, must not get into the answer.
    EXPECT_EQ(v32.DameR(0xFF123456u), 0x12u);
    EXPECT_EQ(v32.DameG(0x123456u), 0x34u);
    EXPECT_EQ(v32.DameB(0x123456u), 0x56u);
}

// Each step writes its pixel and a black shadow two to the right and one down, so the pixel at
// (10, 10) has its shadow at (12, 11).
TEST(CVideoLines, HorizontalLineAndItsShadow) {
    for (Formato f : {Formato::R565, Formato::R888x24, Formato::R888x32}) {
        CVideoMemoria v(f, 40, 30);
        v.BloqueaPantalla();
        POINT_ p[2] = {{10, 10}, {14, 10}};
        // The surface starts black; paint it so the shadow shows.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) v.pantalla->Pon(x, y, 0x77);
        v.Polyline(p, 2, 0x1234);
        Puntos color, sombra;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                if (v.pantalla->Px(x, y) == 0x1234) color.insert({x, y});
                if (v.pantalla->Px(x, y) == 0) sombra.insert({x, y});
            }
        EXPECT_EQ(color, (Puntos{{10, 10}, {11, 10}, {12, 10}, {13, 10}})) << "the end point is not plotted";
        EXPECT_EQ(sombra, (Puntos{{12, 11}, {13, 11}, {14, 11}, {15, 11}}));
        EXPECT_TRUE(v.pantalla->GuardasIntactas());
    }
}

TEST(CVideoLines, StepsAlongTheLongerAxis) {
    struct Caso {
        POINT_ a, b;
        Puntos esperado;
    };
    // The number of steps is the longer of the two distances. From (2, 3) to (8, 6) that is 6,
    // with y moving by 0.5: 3, 3.5, 4, 4.5, 5, 5.5 becomes 3, 4, 4, 5, 5, 6. Equal ends give no
    // step and no pixel.
    const Caso casos[] = {
        {{5, 5}, {5, 9}, {{5, 5}, {5, 6}, {5, 7}, {5, 8}}},
        {{9, 9}, {5, 5}, {{9, 9}, {8, 8}, {7, 7}, {6, 6}}},
        {{2, 3}, {8, 6}, {{2, 3}, {3, 4}, {4, 4}, {5, 5}, {6, 5}, {7, 6}}},  // slope 1/2, halves round up
        {{3, 3}, {3, 3}, {}},
    };
    for (const Caso& c : casos) {
        CVideoMemoria v(Formato::R888x32, 20, 20);
        v.BloqueaPantalla();
        v.drawline2dDW(c.a.x, c.a.y, c.b.x, c.b.y, 0xABCDEF);
        Puntos color;
        for (const auto& q : v.pantalla->Pintados())
            if (v.pantalla->Px(q.first, q.second) == 0xABCDEF) color.insert(q);
        EXPECT_EQ(color, c.esperado) << "(" << c.a.x << "," << c.a.y << ") to (" << c.b.x << "," << c.b.y << ")";
    }
    // Steps draw in order, each over what came before: going down-right a pixel covers an
    // earlier shadow (above: (4, 4)), going up-left a shadow covers an earlier pixel.
    for (Formato f : {Formato::R565, Formato::R888x24}) {
        CVideoMemoria v(f, 20, 20);
        v.BloqueaPantalla();
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) v.pantalla->Pon(x, y, 0x77);
        // Six steps, y falling by 0.5. Step 2 is at (8, 9), so its shadow lands on (10, 10); the
        // last step has y 7.5 and is drawn at 7, toward the end point.
        POINT_ p[2] = {{10, 10}, {4, 7}};
        v.Polyline(p, 2, 0x1234);
        EXPECT_EQ(v.pantalla->Px(10, 10), 0u) << "step 0's pixel under step 2's shadow";
        EXPECT_EQ(v.pantalla->Px(5, 7), 0x1234u) << "the last step";
        EXPECT_EQ(v.pantalla->Px(12, 11), 0u);
    }
}

// Callers keep lines inside the screen only by convention: a rectangle reaching x = 800, or a
// line on the last row, would put pixels or shadows outside. Both builds clip here.
TEST(CVideoLines, ClippedToTheScreen) {
    for (Formato f : {Formato::R565, Formato::R888x24, Formato::R888x32}) {
        SCOPED_TRACE(static_cast<int>(f));
        CVideoMemoria v(f);
        v.BloqueaPantalla();
        RECT_ r;
        r.top = 1;
        r.bottom = 248;
        r.left = 1;
        // One past the last column, 799, so the right edge and the shadows beside it fall outside.
        r.right = 800;
        v.DrawRect(r, 0x00FF00FF);
        // The colour is stored as raw low bytes, not converted from RGB: in 16 bits 0x00FF00FF
        // leaves 0x00FF.
        const uint32_t color = f == Formato::R565 ? 0x00FFu : 0x00FF00FFu & (f == Formato::R888x24 ? 0xFFFFFFu : ~0u);
        EXPECT_TRUE(v.pantalla->GuardasIntactas());
        for (int x = 1; x < 800; ++x) EXPECT_EQ(v.pantalla->Px(x, 1), color) << "top edge at x " << x;
        for (int y = 1; y < 248; ++y) ASSERT_EQ(v.pantalla->Px(1, y), color) << "left edge at y " << y;

        // Shadows of the last row fall past it.
        v.drawline2dDW(0, 0, 0, 0, 0);  // nothing
        POINT_ p[2] = {{100, 599}, {300, 599}};
        v.Polyline(p, 2, 0x00FF00FF);
        EXPECT_EQ(v.pantalla->Px(299, 599), color);
        // A line that ends at the right edge, and one leaving the screen at every side.
        POINT_ q[5] = {{-50, -50}, {850, 300}, {400, 700}, {-30, 650}, {-50, -50}};
        v.Polyline(q, 5, 0x00FF00FF);
        // Distances such as INT_MAX - INT_MIN do not fit in an int, so the clipping has to work in
        // a wider type.
        POINT_ lejos[3] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}};
        v.Polyline(lejos, 3, 0x00FF00FF);
        EXPECT_TRUE(v.pantalla->GuardasIntactas());
    }
}

TEST(CVideoLines, NothingWithoutATargetOrOnePoint) {
    CVideoMemoria v(Formato::R565, 20, 20);
    POINT_ p[2] = {{1, 1}, {10, 10}};
    v.Polyline(p, 2, 0xFFFF);  // no line target yet
    v.BloqueaPantalla();
    v.Polyline(p, 1, 0xFFFF);
    v.Polyline(p, 0, 0xFFFF);
    v.Polyline(nullptr, 2, 0xFFFF);
    EXPECT_TRUE(v.pantalla->Pintados().empty());
    v.SetLinesBuffer(nullptr, 0);
    v.Polyline(p, 2, 0xFFFF);
    EXPECT_TRUE(v.pantalla->Pintados().empty());
    // A depth the drawer has no pixel size for draws nothing.
    v.SetLinesBuffer(v.pantalla->Fila(0), v.pantalla->pitch, 20, 20);
    v.PonBpp(8);
    v.Polyline(p, 2, 0xFFFF);
    EXPECT_TRUE(v.pantalla->Pintados().empty());
    v.PonBpp(16);
    v.Polyline(p, 2, 0xFFFF);
    // Nine steps from (1, 1) to (10, 10), the end left out; the shadows are black on black and add
    // nothing.
    EXPECT_EQ(v.pantalla->Pintados().size(), 9u);
}

TEST(CVideoBitmaps, LoadsAPictureInEachDepth) {
    CLienzo l(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) l.Pon(x, y, uint8_t(x * 50), uint8_t(y * 100), uint8_t(200 - x * 10));
    PackPrueba pack;
    pack.Anyade("skin\\BGrounds\\p.tga", l.TGA(24));
    CSuperFile* sf = pack.Abre();
    for (Formato f : {Formato::R565, Formato::R888x24, Formato::R888x32}) {
        SCOPED_TRACE(static_cast<int>(f));
        CVideoMemoria v(f);
        const int id = v.LoadBitmap(sf, "skin\\BGrounds\\p.tga", false);
        ASSERT_EQ(id, 0);
        Memoria* m = v.Surf(id);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->ancho, 5);
        ASSERT_EQ(m->alto, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const uint8_t* p = l.Pixel(x, y);
                EXPECT_EQ(m->Px(x, y), v.DameRGB(p[2], p[1], p[0])) << x << "," << y;
            }
        EXPECT_TRUE(m->GuardasIntactas());
        EXPECT_EQ(v.bloqueos, 0);
        VSurface info;
        v.GetSurfaceInfo(id, &info);
        EXPECT_STREQ(info.fichero, "skin\\BGrounds\\p.tga");
        EXPECT_EQ(info.ancho, 5);
        EXPECT_EQ(info.alto, 3);
        EXPECT_EQ(info.colorkey, 0);
        EXPECT_TRUE(v.claves.empty()) << "a picture without a mask gets no colour key";
    }
}

// The mask reader raises visible black to 1, 1, 1 and clears low alpha to 0, and the packing keeps
// the first from becoming 0 again. The value 0 is thus left for the transparent pixels, and it is
// the key set on the surface.
TEST(CVideoBitmaps, MaskedPictureIsColourKeyed) {
    CLienzo l(3, 1);
    l.Pon(0, 0, 0, 0, 0, 255);     // black, kept visible
    l.Pon(1, 0, 90, 90, 90, 10);   // transparent
    l.Pon(2, 0, 200, 100, 50, 255);
    PackPrueba pack;
    pack.Anyade("m.tga", l.TGA(32));
    CSuperFile* sf = pack.Abre();
    CVideoMemoria v(Formato::R565);
    const int id = v.LoadBitmap(sf, "m.tga", false);
    Memoria* m = v.Surf(id);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Px(0, 0), 0x0821u);
    EXPECT_EQ(m->Px(1, 0), 0u);
    EXPECT_EQ(m->Px(2, 0), v.DameRGB(200, 100, 50));
    VSurface info;
    v.GetSurfaceInfo(id, &info);
    EXPECT_EQ(info.colorkey, 1);
    EXPECT_EQ(v.claves, (std::vector<std::pair<int, uint32_t>>{{id, 0u}}));

    // A keyed copy leaves the target where the source is transparent.
    const int destino = v.CreateSurface(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) v.Surf(destino)->Pon(x, y, 0x5555);
    // The 3 x 1 source covers x 1 to 3 of row 1. Its transparent middle falls on (2, 1), which
    // keeps 0x5555, as does (0, 1) beside the copy.
    v.CopyBit2Bit(1, 1, id, destino);
    Memoria* d = v.Surf(destino);
    EXPECT_EQ(d->Px(1, 1), 0x0821u);
    EXPECT_EQ(d->Px(2, 1), 0x5555u);
    EXPECT_EQ(d->Px(3, 1), v.DameRGB(200, 100, 50));
    EXPECT_EQ(d->Px(0, 1), 0x5555u);
    EXPECT_TRUE(d->GuardasIntactas());
}

TEST(CVideoBitmaps, NarrowVariantsTakeEveryNthColumn) {
    CLienzo l(100, 2);
    // Each row carries its column number in one channel, so the source column of a target pixel
    // can be told from its colour.
    for (int x = 0; x < 100; ++x) {
        l.Pon(x, 0, uint8_t(x), 10, 20);
        l.Pon(x, 1, 30, uint8_t(x), 40);
    }
    PackPrueba pack;
    pack.Anyade("skin\\Misc\\chanmut.tga", l.TGA(24));
    CSuperFile* sf = pack.Abre();
    // Every depth, 24 bits too: a 2-byte write per pixel there would scramble the picture.
    for (Formato f : {Formato::R565, Formato::R888x24, Formato::R888x32}) {
        SCOPED_TRACE(static_cast<int>(f));
        CVideoMemoria v(f);
        const int id = v.LoadBitmapTrans(sf, "skin\\Misc\\chanmut.tga", 3);
        Memoria* m = v.Surf(id);
        ASSERT_NE(m, nullptr);
        // 100 / 3 rounds down to 33; the last column taken is 32 x 3 = 96.
        EXPECT_EQ(m->ancho, 33);
        EXPECT_EQ(m->alto, 2);
        for (int x = 0; x < 33; ++x) {
            EXPECT_EQ(m->Px(x, 0), v.DameRGB(uint8_t(3 * x), 10, 20)) << x;
            EXPECT_EQ(m->Px(x, 1), v.DameRGB(30, uint8_t(3 * x), 40)) << x;
        }
        EXPECT_TRUE(m->GuardasIntactas());
        VSurface info;
        v.GetSurfaceInfo(id, &info);
        EXPECT_EQ(info.paso, 3);
        EXPECT_EQ(info.colorkey, 0);
        EXPECT_EQ(v.claves, (std::vector<std::pair<int, uint32_t>>{{id, 0u}})) << "keyed whatever the depth";
    }
    CVideoMemoria v;
    const int cero = v.LoadBitmapTrans(sf, "skin\\Misc\\chanmut.tga", 0);
    ASSERT_NE(v.Surf(cero), nullptr);
    EXPECT_EQ(v.Surf(cero)->ancho, 100) << "a step of 0 keeps every column";
    // 100 / 1000 would be a width of 0, which the loader has to avoid.
    const int ancho = v.LoadBitmapTrans(sf, "skin\\Misc\\chanmut.tga", 1000);
    ASSERT_NE(v.Surf(ancho), nullptr) << "a step wider than the picture still gives a drawable surface";
}

TEST(CVideoBitmaps, UndecodablePictureGivesASafeSurface) {
    PackPrueba pack;
    pack.Anyade("bad.tga", {1, 2, 3});
    CSuperFile* sf = pack.Abre();
    CVideoMemoria v;
    for (const char* nombre : {"bad.tga", "missing.tga"}) {
        const int id = v.LoadBitmap(sf, nombre, true);
        ASSERT_GE(id, 0);
        Memoria* m = v.Surf(id);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->ancho, 1);
        EXPECT_EQ(m->alto, 1);
        EXPECT_EQ(m->Px(0, 0), 0u);
        VSurface info;
        v.GetSurfaceInfo(id, &info);
        EXPECT_EQ(info.colorkey, 1) << "transparent where it is drawn";
        EXPECT_STREQ(info.fichero, nombre);
    }
    EXPECT_GE(v.LoadBitmap(nullptr, nullptr, false), 0);
}

TEST(CVideoTable, ReleasedIdsAreHandedOutAgain) {
    CVideoMemoria v;
    // Far more loads than records, as repeated skin changes make them.
    int mayor = -1;
    for (int vuelta = 0; vuelta < 5000; ++vuelta) {
        const int id = v.CreateSurface(2, 2);
        ASSERT_GE(id, 0) << "table full after " << vuelta << " loads";
        mayor = std::max(mayor, id);
        v.UnLoadBimap(id);
    }
    EXPECT_EQ(mayor, 0);
    // Counts the records ever put to use, not the live surfaces: the one surface is released by
    // now and the answer is still 1.
    EXPECT_EQ(v.DameNumSurfaces(), 1);
    EXPECT_EQ(v.destruidas.size(), 5000u);

    // A released id answers nothing until it is used again, and releasing twice is harmless.
    const int a = v.CreateSurface(3, 3);
    const int b = v.CreateSurface(4, 4);
    v.UnLoadBimap(a);
    v.UnLoadBimap(a);
    EXPECT_EQ(v.DameSurface(a), nullptr);
    VSurface info;
    info.ancho = 99;
    v.GetSurfaceInfo(a, &info);
    EXPECT_EQ(info.ancho, 0);
    EXPECT_EQ(v.CreateSurface(5, 5), a);
    ASSERT_NE(v.DameSurface(b), nullptr);
    EXPECT_EQ(v.DameSurface(b)->ancho, 4);
}

TEST(CVideoTable, FullTableRefusesWithoutWritingOutside) {
    CVideoMemoria v;
    for (int i = 0; i < CVideo::kMaxSurfaces; ++i) ASSERT_EQ(v.CreateSurface(1, 1), i);
    const int creadas = v.creadas;
    EXPECT_EQ(v.CreateSurface(1, 1), -1);
    EXPECT_EQ(v.LoadBitmap(nullptr, "x.tga", false), -1);
    EXPECT_EQ(v.LoadBitmapTrans(nullptr, "x.tga", 2), -1);
    // A full table is refused before the device is asked for memory.
    EXPECT_EQ(v.creadas, creadas);
    EXPECT_EQ(v.DameNumSurfaces(), CVideo::kMaxSurfaces);
    // Ids outside the table are refused everywhere.
    uint32_t px[4] = {};
    for (int id : {-1, CVideo::kMaxSurfaces, INT_MAX}) {
        VSurface info;
        v.GetSurfaceInfo(id, &info);
        EXPECT_EQ(info.fichero, nullptr);
        v.UnLoadBimap(id);
        v.CopiaBuffer2Surface(id, px, 2, 2);
        v.CopyBit2Bit(0, 0, id, 0);
        v.CopyBit2Bit(0, 0, 0, id);
        EXPECT_EQ(v.DameSurface(id), nullptr);
    }
    // DestroySurface notes valid ids alone, so an empty list shows that no bad id was turned into
    // a real surface.
    EXPECT_TRUE(v.destruidas.empty());
    // One release makes room again.
    v.UnLoadBimap(1234);
    // 1234 is the only free record, so the search has to find it inside the full table.
    EXPECT_EQ(v.CreateSurface(1, 1), 1234);
}

TEST(CVideoCopies, BufferIntoASurfaceInBothByteOrders) {
    for (Formato f : {Formato::R565, Formato::R888x24, Formato::R888x32}) {
        SCOPED_TRACE(static_cast<int>(f));
        CVideoMemoria v(f);
        const int id = v.CreateSurface(3, 2);
        std::vector<uint32_t> fuente(6);
        // Adds 8 to each channel per pixel; the last is 0x384858, so no channel carries into the
        // next, and red and blue always differ.
        for (int i = 0; i < 6; ++i) fuente[i] = 0x00102030u + static_cast<uint32_t>(i) * 0x00080808u;
        v.CopiaBuffer2Surface(id, fuente.data(), 3, 2);
        Memoria* m = v.Surf(id);
        for (int i = 0; i < 6; ++i) {
            const uint32_t p = fuente[i];
            EXPECT_EQ(m->Px(i % 3, i / 3), v.DameRGB(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p))) << i;
        }
        // Mode 2 takes red from the low byte and blue from bits 16 to 23, the reverse of the
        // default.
        v.CopiaBuffer2Surface(id, fuente.data(), 3, 2, 2);
        for (int i = 0; i < 6; ++i) {
            const uint32_t p = fuente[i];
            EXPECT_EQ(m->Px(i % 3, i / 3), v.DameRGB(uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16))) << i;
        }
        std::vector<uint32_t> blanco(6, 0xFFFFFF);
        v.CopiaBuffer2Surface(id, blanco.data(), 3, 2, 3);
        EXPECT_EQ(m->Px(0, 0), v.DameRGB(uint8_t(fuente[0]), uint8_t(fuente[0] >> 8), uint8_t(fuente[0] >> 16)))
            << "other modes write nothing";
        EXPECT_TRUE(m->GuardasIntactas());
        EXPECT_EQ(v.bloqueos, 0);
    }
}

// The game page hands over 506 x 242 pixels whatever surface it copies into.
TEST(CVideoCopies, LargerSourcesAreCutToTheSurface) {
    CVideoMemoria v(Formato::R888x32);
    const int id = v.CreateSurface(320, 240);
    std::vector<uint32_t> juego(506 * 242);
    for (size_t i = 0; i < juego.size(); ++i) juego[i] = static_cast<uint32_t>(i) & 0xFFFFFF;
    v.CopiaBuffer2Surface(id, juego.data(), 506, 242);
    Memoria* m = v.Surf(id);
    EXPECT_TRUE(m->GuardasIntactas());
    // Row 239 starts at 239 x 506 = 120934. Stepping by the target's 320 would read from 76480
    // instead.
    EXPECT_EQ(m->Px(319, 239), juego[239 * 506 + 319]) << "rows keep the source's own width";
    EXPECT_EQ(m->Px(0, 1), juego[506]);

    // Surface to surface: a large source into a small target, at every offset sign.
    const int grande = v.CreateSurface(50, 40);
    // The + 1 keeps every source value nonzero, so 0 in the target means that nothing was copied
    // there.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) v.Surf(grande)->Pon(x, y, 0x010000u * x + y + 1);
    // An offset of (-10, -5) puts source pixel (10, 5), value 0x0A0006, at the target's corner;
    // (-100, 0) and the extremes leave the target empty.
    for (auto o : {std::pair<int, int>{0, 0}, {-10, -5}, {7, 3}, {-100, 0}, {INT_MAX, INT_MIN}}) {
        const int chica = v.CreateSurface(10, 8);
        v.CopyBit2Bit(o.first, o.second, grande, chica);
        Memoria* c = v.Surf(chica);
        EXPECT_TRUE(c->GuardasIntactas()) << o.first << "," << o.second;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) {
                // Worked out in 64 bits, since y - INT_MIN overflows an int.
                const long long sx = static_cast<long long>(x) - o.first, sy = static_cast<long long>(y) - o.second;
                const uint32_t esperado =
                    sx >= 0 && sx < 50 && sy >= 0 && sy < 40 ? static_cast<uint32_t>(0x010000 * sx + sy + 1) : 0u;
                ASSERT_EQ(c->Px(x, y), esperado) << x << "," << y << " at offset " << o.first << "," << o.second;
            }
    }
    EXPECT_EQ(v.bloqueos, 0);
}

TEST(CVideoColour, SkinColoursFromOnePixelPictures) {
    CLienzo l(1, 1);
    l.Pon(0, 0, 0x12, 0x34, 0x56);
    PackPrueba pack;
    pack.Anyade("skin\\Colors\\points.tga", l.TGA(24));
    CSuperFile* sf = pack.Abre();
    CVideoMemoria v(Formato::R888x32);
    // Asked first, while no earlier picture can have left a colour behind.
    EXPECT_EQ(v.DameColorPixelTGA(sf, "skin\\Colors\\missing.tga"), 0u) << "nothing decoded yet: black";
    EXPECT_EQ(v.DameColorPixelTGA(sf, "skin\\Colors\\points.tga"), 0x123456u);
    // The file stores blue, green, red: the R answer is the blue byte.
    const uint32_t r = v.DameRPixelTGA(sf, "skin\\Colors\\points.tga");
    const uint32_t g = v.DameGPixelTGA(sf, "skin\\Colors\\points.tga");
    const uint32_t b = v.DameBPixelTGA(sf, "skin\\Colors\\points.tga");
    // The answers are 0x56, 0x34 and 0x12, so the colour comes together with b in bits 16 to 23.
    EXPECT_EQ((b << 16) | (g << 8) | r, 0x123456u);
}

TEST(CVideoClip, BlitsOverAnEdgeKeepTheirVisiblePart) {
    // A 100 x 50 source drawn on an 800 x 600 target.
    const struct {
        // The request comes first, then queda and the expected result; a dropped blit has zeros
        // there that are not compared.
        long long sx, sy, w, h, dx, dy;
        bool queda;
        long long rsx, rsy, rw, rh, rdx, rdy;
    } casos[] = {
        {0, 0, 100, 50, 10, 20, true, 0, 0, 100, 50, 10, 20},
        {0, 0, 100, 50, 750, 580, true, 0, 0, 50, 20, 750, 580},      // over the right and bottom edges
        {0, 0, 100, 50, -30, -20, true, 30, 20, 70, 30, 0, 0},        // over the left and top edges
        {0, 0, 1000, 1000, 0, 0, true, 0, 0, 100, 50, 0, 0},          // more than the source holds
        {-10, -5, 100, 50, 0, 0, true, 0, 0, 90, 45, 10, 5},          // a source corner outside the source
        {90, 0, 30, 50, 0, 0, true, 90, 0, 10, 50, 0, 0},
        {0, 0, 100, 50, -200, 0, false, 0, 0, 0, 0, 0, 0},            // wholly off the target
        {0, 0, 100, 50, 800, 0, false, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 50, 0, 0, false, 0, 0, 0, 0, 0, 0},
        {100, 0, 10, 10, 0, 0, false, 0, 0, 0, 0, 0, 0},              // past the source
        {0, 0, 100, 50, 1LL << 40, -(1LL << 40), false, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : casos) {
        // RecortaBlit changes its arguments in place, so it works on copies. At target (-30, -20)
        // it moves the source corner to (30, 20), shrinks 100 x 50 to 70 x 30 and puts the result
        // at (0, 0). A source corner of (-10, -5) moves the target by (10, 5) in turn.
        long long sx = c.sx, sy = c.sy, w = c.w, h = c.h, dx = c.dx, dy = c.dy;
        const bool queda = CVideo::RecortaBlit(sx, sy, w, h, 100, 50, dx, dy, 800, 600);
        ASSERT_EQ(queda, c.queda) << c.sx << "," << c.sy << " " << c.w << "x" << c.h << " at " << c.dx << "," << c.dy;
        if (!queda) continue;
        EXPECT_EQ(sx, c.rsx);
        EXPECT_EQ(sy, c.rsy);
        EXPECT_EQ(w, c.rw);
        EXPECT_EQ(h, c.rh);
        EXPECT_EQ(dx, c.rdx);
        EXPECT_EQ(dy, c.rdy);
    }
}
