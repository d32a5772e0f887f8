#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/gen/packwriter.h"
#include "assets/gen/tgawriter.h"
#include "pages/about.h"
#include "pages/instrlist.h"
#include "shell/fastfont.h"
#include "tests/pages/entorno_prueba.h"

namespace {

constexpr int kPaginaAbout = 9;

class PaginaAbout : public EntornoPrueba {
protected:
    void TearDown() override {
        lastmaxr = lastmaxl = 0.0f;
        g_dwScrollPos = 0;
        EntornoPrueba::TearDown();
        propio.reset();
    }

    // A data pack of the test's own with the given entries.
    void Pack(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entradas) {
        CPackWriter w;
        for (const auto& en : entradas) ASSERT_TRUE(w.Anyade(en.first, en.second));
        auto nuevo = std::make_unique<CSuperFile>(dir.Escribe("about.dat", w.Construye()).c_str());
        ASSERT_TRUE(nuevo->IsOpen());
        GMain::sfData = nuevo.get();
        propio = std::move(nuevo);
    }

    // The whole screen after `dibuja` ran on a cleared, locked screen with fonts and lines on it.
    std::vector<uint32_t> Pinta(const std::function<void()>& dibuja) {
        video->Clear(0);
        int pitch = 0;
        auto* px = static_cast<uint8_t*>(video->Lock(&pitch));
        EXPECT_NE(px, nullptr);
        GMain::SetFontsLock(false);
        GMain::SetFontsVideoPointer(px);
        video->SetLinesBuffer(px, pitch);
        dibuja();
        video->SetLinesBuffer(nullptr, 0);
        GMain::SetFontsVideoPointer(nullptr);
        video->UnLock();
        std::vector<uint32_t> v;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) v.push_back(video->Pixel(x, y));
        return v;
    }

    static uint32_t Blanco() { return GMain::GetVideo()->DameRGB(255, 255, 255); }

    std::unique_ptr<CSuperFile> propio;
};

TEST_F(PaginaAbout, WaveAndStepOffset) {
    // Worked by hand: (sin(0.9016) / 2 + 0.5) x (sin(-2.76) x 20 + 10) = 0.892 x 2.56 = 2.29.
    EXPECT_EQ(OndaAbout(92, 0), 2);
    // (sin(0.588) / 2 + 0.5) x (sin(-1.8) x 20 + 10) = -7.37: truncated toward zero, not down.
    EXPECT_EQ(OndaAbout(60, 0), -7);
    const struct {
        uint32_t t;
        int o;
    } casos[] = {{0, 0}, {7, 0}, {8, 1}, {64, 8}, {127, 16}, {128, 0}, {128 + 64, 8}, {0xFFFFFFFFu, 16}};
    for (const auto& c : casos) EXPECT_EQ(DesplazamientoAbout(c.t), c.o) << c.t;
}

// The first character of the line: only it lies in the 21 columns from its x, so those columns
// show it alone, printed at the height of the wave there.
TEST_F(PaginaAbout, TextStartsAt92MovesLeftWithinEachStepAndAdvancesEvery128ms) {
    const struct {
        uint32_t t;
        int x;
        const char* letra;
    } casos[] = {
        {0, 92, "A"},    // t = 0: the first character at x 92
        {64, 84, "A"},   // half a step later the line has moved 8 pixels left
        {128, 92, "B"},  // a step later the second character takes the first place
        {256, 92, "C"},  // and the text wraps round
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.t);
        const auto dibujado = Pinta([&] { DrawScroll("ABC", c.t); });
        const auto esperado = Pinta([&] {
            GMain::FontBigger.PrintColor(c.x, 120 - OndaAbout(c.x, c.t), Blanco(), c.letra);
        });
        int distintos = 0, encendidos = 0;
        for (int y = 0; y < 248; ++y)
            for (int x = c.x; x < c.x + 21; ++x) {
                distintos += dibujado[y * 800 + x] != esperado[y * 800 + x];
                encendidos += esperado[y * 800 + x] == Blanco();
            }
        EXPECT_EQ(distintos, 0);
        EXPECT_GT(encendidos, 20);
    }
}

// Nineteen characters show; a text shorter than that repeats within the line.
TEST_F(PaginaAbout, AShortTextRepeatsAlongTheWholeLine) {
    const auto dibujado = Pinta([] { DrawScroll("AB", 0); });
    const auto esperado = Pinta([] {
        for (int i = 0; i < 19; ++i) {
            const int x = 92 + 17 * i;
            GMain::FontBigger.PrintColor(x, 120 - OndaAbout(x, 0), Blanco(), i % 2 == 0 ? "A" : "B");
        }
    });
    EXPECT_EQ(dibujado, esperado);
    // The big font draws these as the pattern view's marks; the page's own text does without.
    EXPECT_EQ(std::string(TextoScrollAbout).find_first_of("$*+,"), std::string::npos);
    EXPECT_GE(std::strlen(TextoScrollAbout), 19u);
    // Nothing is printed for an empty text or none.
    const auto vacio = Pinta([] {
        DrawScroll("", 0);
        DrawScroll(nullptr, 0);
    });
    for (uint32_t p : vacio) ASSERT_EQ(p, 0u);
}

TEST_F(PaginaAbout, LevelBarsLightUpToTheMasterLevel) {
    CVideo* v = GMain::GetVideo();
    const uint32_t gris = v->DameRGB(0x90, 0x90, 0x90);
    // Pixels of bar column k's colour inside its 17 columns (at t = 0, x = 109 + 17 k).
    const auto barras = [&](const std::vector<uint32_t>& pantalla, int k) {
        const int s = static_cast<int>(k / 19.0f * 255.0f);
        const uint32_t color = v->DameRGB(static_cast<uint8_t>(s), static_cast<uint8_t>(s), static_cast<uint8_t>(255 - s));
        int n = 0;
        for (int y = 100; y < 200; ++y)
            for (int x = 109 + 17 * k; x < 109 + 17 * k + 17; ++x) n += pantalla[y * 800 + x] == color;
        return n;
    };
    const struct {
        float r, l;
        int encendidas;
    } casos[] = {{0, 0, 0}, {500, 0, 18}, {0, 500, 18}, {250, 100, 9}, {10, 260, 9}, {27, 0, 1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.l);
        lastmaxr = c.r;
        lastmaxl = c.l;
        const auto pantalla = Pinta([] { DrawScrollLines("", 0); });
        for (int k = 0; k < 18; ++k) {
            // The grey line rides the wave at 162 - h across the column's 17 pixels.
            const int y = 162 - OndaAbout(109 + 17 * k, 0);
            int grises = 0;
            for (int x = 109 + 17 * k; x < 109 + 17 * k + 17; ++x) grises += pantalla[y * 800 + x] == gris;
            EXPECT_EQ(grises, 17) << k;
            if (k < c.encendidas)
                EXPECT_GT(barras(pantalla, k), 0) << k;
            else
                EXPECT_EQ(barras(pantalla, k), 0) << k;
        }
    }
    // A column's bars are stacked every 3 pixels from y 173 while above 165 - wave height.
    lastmaxr = 500;
    const auto pantalla = Pinta([] { DrawScrollLines("", 0); });
    const uint32_t azul = v->DameRGB(0, 0, 255);
    const int h = OndaAbout(109, 0);
    for (int y = 120; y < 200; ++y) {
        const bool barra = y <= 173 && (173 - y) % 3 == 0 && y > 165 - h;
        EXPECT_EQ(pantalla[y * 800 + 112] == azul, barra) << y;
    }
}

// The effect: one table entry per output pixel picks a texture pixel by column (halved, with the
// clock's offset) and row; the frame goes through skin bitmap 47 to (84, 70).
TEST_F(PaginaAbout, EffectFrameFollowsTableTextureAndClock) {
    std::vector<uint8_t> tabla, textura;
    for (int r = 0; r < 104; ++r)
        for (int j = 0; j < 342; ++j) {
            tabla.push_back(static_cast<uint8_t>(j));
            tabla.push_back(static_cast<uint8_t>(r * 2));
            tabla.push_back(0xEE);
        }
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            textura.push_back(static_cast<uint8_t>(x));  // red
            textura.push_back(static_cast<uint8_t>(y));  // green
            textura.push_back(0x77);                     // blue
            textura.push_back(0);
        }
    // The frame is shown through the data pack's picture of its size.
    Pack({{"data\\abouttable.raw", tabla},
          {"data\\abouttexture.raw", textura},
          {"data\\aboutgfx.tga", CLienzo(342, 104).TGA(24)}});

    CEnvMenuAbout pagina;
    FakeClock::Set(6400);
    pagina.DrawFon();
    const uint32_t id = GetBitmapID(47, false);
    const struct {
        int j, r;
    } puntos[] = {{0, 0}, {1, 0}, {200, 50}, {255, 103}, {256, 10}, {341, 103}};
    for (const auto& p : puntos) {
        SCOPED_TRACE(testing::Message() << p.j << "," << p.r);
        const uint32_t rojo = (p.j & 0xFF) >> 1, verde = (p.r * 2) & 0xFF;
        EXPECT_EQ(pagina.DameSalida()[p.r * 342 + p.j], rojo | verde << 8 | 0x77u << 16);
        EXPECT_EQ(video->PixelSurface(static_cast<int>(id), p.j, p.r), rojo << 16 | verde << 8 | 0x77u);
        EXPECT_EQ(video->Pixel(84 + p.j, 70 + p.r), rojo << 16 | verde << 8 | 0x77u);
    }
    EXPECT_EQ(pagina.DameU(), 200u);

    // The next frame turns the texture by the clock taken in the previous one.
    FakeClock::Set(64000);
    pagina.DrawFon();
    for (const auto& p : puntos) {
        const uint32_t rojo = (((p.j & 0xFF) + 200u) >> 1) & 0xFF, verde = (p.r * 2) & 0xFF;
        EXPECT_EQ(pagina.DameSalida()[p.r * 342 + p.j], rojo | verde << 8 | 0x77u << 16) << p.j << "," << p.r;
    }
    EXPECT_EQ(pagina.DameU(), 2000u);
}

TEST_F(PaginaAbout, MissingOrShortFilesGiveABlankPicture) {
    const std::vector<std::vector<std::pair<std::string, std::vector<uint8_t>>>> packs = {
        {},
        {{"data\\abouttable.raw", std::vector<uint8_t>(100, 7)},
         {"data\\abouttexture.raw", std::vector<uint8_t>(CEnvMenuAbout::kTamTextura, 0x55)}},
        {{"data\\abouttable.raw", std::vector<uint8_t>(CEnvMenuAbout::kTamTabla, 0xFF)}},
    };
    for (size_t i = 0; i < packs.size(); ++i) {
        SCOPED_TRACE(i);
        Pack(packs[i]);
        CEnvMenuAbout pagina;
        FakeClock::Set(0xFFFFFFFFu);  // the largest offset still stays inside the texture
        pagina.DrawFon();
        pagina.DrawFon();
        // A short table reads as all (0, 0) entries; each texture here is one colour.
        const uint32_t esperado = i == 1 ? 0x55555555u : 0u;
        for (uint32_t p : pagina.DameSalida()) ASSERT_EQ(p, esperado);
    }
    GMain::sfData = nullptr;
    CEnvMenuAbout sinpack;
    sinpack.DrawFon();
    EXPECT_EQ(sinpack.DameSalida().size(), 342u * 104u);
    EXPECT_EQ(sinpack.DameSalida()[0], 0u);
}

// The shipped table and texture have the sizes the page reads.
TEST_F(PaginaAbout, ShippedTableAndTextureLoad) {
    CSuperFile* pack = GMain::sfData;
    ASSERT_TRUE(pack->open(CEnvMenuAbout::kFicheroTabla));
    EXPECT_EQ(pack->filesize(), CEnvMenuAbout::kTamTabla);
    ASSERT_TRUE(pack->open(CEnvMenuAbout::kFicheroTextura));
    EXPECT_EQ(pack->filesize(), CEnvMenuAbout::kTamTextura);
    CEnvMenuAbout pagina;
    pagina.DrawFon();
    int distintos = 0;
    for (uint32_t p : pagina.DameSalida()) distintos += p != pagina.DameSalida()[0];
    EXPECT_GT(distintos, 1000);  // a picture, not one colour
}

TEST_F(PaginaAbout, FramesShowThePictureTextAndBarsAndExitCloses) {
    e->ChangeMenu(kPaginaAbout);
    ASSERT_TRUE(e->EsVisible(kPaginaAbout));
    Frame();
    FakeClock::Set(500000);
    e->Dibuja();
    EXPECT_EQ(g_dwScrollPos, 500000u);
    const int id = static_cast<int>(GetBitmapID(47, false));
    const auto blits = video->BlitsDe(id);
    ASSERT_FALSE(blits.empty());
    EXPECT_EQ(blits.back().x, 84);
    EXPECT_EQ(blits.back().y, 70);
    // The next frame's text is printed in white, the wave's grey line under it.
    e->Dibuja();
    EXPECT_GT(video->CuentaPixeles(70, 80, 360, 90, Blanco()), 50);
    EXPECT_GT(video->CuentaPixeles(90, 120, 320, 60, GMain::GetVideo()->DameRGB(0x90, 0x90, 0x90)), 100);

    Click(380, 232);  // " Exit "
    EXPECT_FALSE(e->EsVisible(kPaginaAbout));
    Menu1About(nullptr);
    EXPECT_TRUE(e->EsVisible(kPaginaAbout));
}

}  // namespace
