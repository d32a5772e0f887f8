// Libraries loaded by the edit model reach the visual-effect and game pages, and the plug-in
// editor window is driven by the main loop's cycle. The libraries are the real vis_fire and
// vis_example and stand-ins of the tests, loaded as shared objects through the same loaders the
// Windows build uses.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "engine/mixer.h"
#include "engine/sndplayer.h"
#include "pages/fun.h"
#include "plugins/host/biblioteca.h"
#include "plugins/host/plugin.h"
#include "plugins/host/visgame.h"
#include "tests/pages/entorno_prueba.h"

namespace {

constexpr int kPaginaJuego = 15;
constexpr int kPaginaVisual = 20;

std::string Ruta(const char* nombre) { return std::string(VX_FX_DIR) + "/" + nombre + ".so"; }

// The event log of a stand-in library (loading it again finds the same copy).
std::string Eventos(const char* nombre) {
    void* lib = AbreBiblioteca(Ruta(nombre).c_str());
    auto f = reinterpret_cast<const char* (*)()>(BuscaSimbolo(lib, "PruebaEventos"));
    return f ? f() : "?";
}
void BorraEventos(const char* nombre) {
    void* lib = AbreBiblioteca(Ruta(nombre).c_str());
    if (auto f = reinterpret_cast<void (*)()>(BuscaSimbolo(lib, "PruebaBorraEventos"))) f();
}

class LibreriasFun : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        enlaceFun = TEnlaceFun();
        juegoactivo = 0;
        C_Editor::cargaVisualFX = CargaVisualFX;
        C_Editor::cargaGame = CargaGame;
        for (const char* n : {"visprueba", "visprueba_bgr", "visprueba_initfalla", "visprueba_sinobjeto", "juegoprueba"})
            BorraEventos(n);
    }
    void TearDown() override {
        EntornoPrueba::TearDown();
        C_Editor::cargaVisualFX = nullptr;
        C_Editor::cargaGame = nullptr;
        enlaceFun = TEnlaceFun();
        juegoactivo = 0;
    }
    int CargaVisual(const char* nombre) { return m_pEditor->LoadVisualFX(Ruta(nombre).c_str()); }
};

TEST_F(LibreriasFun, TheRealEffectsDrawOnTheVisualPage) {
    e->ChangeMenu(kPaginaVisual);
    // Silence: vis_example's trace on row 118 of its picture, white, at (14, 4).
    ASSERT_EQ(CargaVisual("vis_example"), 0);
    ASSERT_NE(m_pEditor->DameVisualFX(), nullptr);
    Frame();
    EXPECT_EQ(video->CuentaPixeles(14 + 1, 4 + 118, 318, 1, 0x00FFFFFF), 318);
    EXPECT_EQ(video->CuentaPixeles(14, 4 + 119, 320, 121, 0), 320 * 121);
    // vis_fire names pixel format 2: its yellow (0x0000FFFF there) reaches the screen as yellow.
    ASSERT_EQ(CargaVisual("vis_fire"), 0);
    EXPECT_EQ(m_pEditor->DameVisualFX()->pixelformat, 2);
    Frame();
    int amarillos = 0;
    for (int x = 14; x < 14 + 320; ++x) {
        const uint32_t p = video->Pixel(x, 4 + 117);
        amarillos += p != 0 && (p & 0xFF) == 0 && ((p >> 16) & 0xFF) >= ((p >> 8) & 0xFF);
    }
    EXPECT_GT(amarillos, 300);
    EXPECT_EQ(video->CuentaPixeles(14, 4 + 238, 320, 2, 0), 640);
}

TEST_F(LibreriasFun, EitherPixelFormatShowsRed) {
    e->ChangeMenu(kPaginaVisual);
    for (const char* n : {"visprueba", "visprueba_bgr"}) {
        ASSERT_EQ(CargaVisual(n), 0) << n;
        Frame();
        EXPECT_EQ(video->CuentaPixeles(14, 4, 320, 240, 0x00FF0000), 320 * 240) << n;
    }
}

TEST_F(LibreriasFun, LoadOrderAndFailures) {
    // A good load, then one whose Init fails: the old one had its Free first, none is current
    // and the page draws nothing of it.
    ASSERT_EQ(CargaVisual("visprueba"), 0);
    EXPECT_EQ(Eventos("visprueba"), "GI");
    EXPECT_EQ(CargaVisual("visprueba_initfalla"), 1);
    EXPECT_EQ(Eventos("visprueba"), "GIF");
    EXPECT_EQ(Eventos("visprueba_initfalla"), "GI");
    EXPECT_EQ(m_pEditor->DameVisualFX(), nullptr);
    EXPECT_EQ(enlaceFun.RenderVisual, nullptr);
    e->ChangeMenu(kPaginaVisual);
    Frame();
    EXPECT_TRUE(video->BlitsDe(bitVisual).empty());

    // Failures before an object exists leave the current one alone.
    ASSERT_EQ(CargaVisual("visprueba"), 0);
    CVisualFX* actual = m_pEditor->DameVisualFX();
    for (std::string ruta : {Ruta("visprueba_sinobjeto"), Ruta("juegoprueba"), Ruta("no_existe"), std::string()}) {
        EXPECT_EQ(m_pEditor->LoadVisualFX(ruta.c_str()), 1) << ruta;
        EXPECT_EQ(m_pEditor->DameVisualFX(), actual);
    }
    EXPECT_EQ(m_pEditor->LoadVisualFX(nullptr), 1);
    EXPECT_EQ(Eventos("visprueba"), "GIFGI");
    EXPECT_EQ(Eventos("visprueba_sinobjeto"), "G");
    // A visual library is no game.
    EXPECT_EQ(m_pEditor->LoadGame(Ruta("visprueba").c_str()), 1);
    EXPECT_EQ(m_pEditor->DameGame(), nullptr);
}

TEST_F(LibreriasFun, WithoutLibraryLoadingNothingLoads) {
    C_Editor::cargaVisualFX = nullptr;
    C_Editor::cargaGame = nullptr;
    EXPECT_EQ(CargaVisual("visprueba"), 0);
    EXPECT_EQ(m_pEditor->LoadGame(Ruta("juegoprueba").c_str()), 0);
    EXPECT_EQ(m_pEditor->DameVisualFX(), nullptr);
    EXPECT_EQ(m_pEditor->DameGame(), nullptr);
    EXPECT_EQ(enlaceFun.RenderVisual, nullptr);
    EXPECT_EQ(enlaceFun.RenderGame, nullptr);
    EXPECT_EQ(juegoactivo, 0);
    EXPECT_EQ(Eventos("visprueba"), "");
}

TEST_F(LibreriasFun, AGameWithOnlyTheSecondExportPlaysWithTheKeysAndResets) {
    ASSERT_EQ(m_pEditor->LoadGame(Ruta("juegoprueba").c_str()), 0);
    EXPECT_EQ(Eventos("juegoprueba"), "GIR");
    EXPECT_EQ(juegoactivo, 1);
    void* lib = AbreBiblioteca(Ruta("juegoprueba").c_str());
    auto teclas = reinterpret_cast<uint32_t (*)()>(BuscaSimbolo(lib, "PruebaTeclas"));
    ASSERT_NE(teclas, nullptr);

    e->ChangeMenu(kPaginaJuego);
    // Up (game key 1), S (16) and 4 (20) held; Escape too, which is no game key.
    const struct {
        int scan, tecla;
    } pulsadas[] = {{0xC8, 1}, {0x1F, 16}, {0x05, 20}, {0x01, -1}};
    for (const auto& p : pulsadas) input->teclasPulsadas[p.scan] = 0x80;
    Frame();
    EXPECT_EQ(teclas(), (1u << 1) | (1u << 16) | (1u << 20));
    EXPECT_EQ(video->CuentaPixeles(203, 2, 506, 242, 0x00ABCDEF), 506 * 242);
    // Every key of the table, and nothing for 0 and 21, whatever is held.
    std::memset(input->teclasPulsadas, 0x80, sizeof input->teclasPulsadas);
    Frame();
    EXPECT_EQ(teclas(), 0x1FFFFEu);
    std::memset(input->teclasPulsadas, 0, sizeof input->teclasPulsadas);
    Frame();
    EXPECT_EQ(teclas(), 0u);

    // The page's reset button reaches the game.
    BorraEventos("juegoprueba");
    Click(20, 230);
    EXPECT_NE(Eventos("juegoprueba").find('R'), std::string::npos);

    // A second game: the first gets Free before the new one's Init.
    BorraEventos("juegoprueba");
    ASSERT_EQ(m_pEditor->LoadGame(Ruta("juegoprueba").c_str()), 0);
    EXPECT_EQ(Eventos("juegoprueba"), "GFIR");
}

TEST(TeclasJuego, TableOfScanCodes) {
    const int esperado[22] = {-1,   0xC8, 0xD0, 0xCB, 0xCD, 0x17, 0x18, 0x25, 0x26, 0x13, 0x21,
                              0x20, 0x22, 0x10, 0x11, 0x1E, 0x1F, 0x02, 0x03, 0x04, 0x05, -1};
    for (int i = 0; i <= 21; ++i) EXPECT_EQ(TeclaJuegoScan(i), esperado[i]) << i;
    EXPECT_EQ(TeclaJuegoScan(-1), -1);
    EXPECT_EQ(TeclaJuegoScan(1 << 30), -1);
    // The object's table is the one operation.
    static_assert(sizeof(CGameKeys2) == sizeof(void*), "one table pointer, no fields");
    static_assert(!std::has_virtual_destructor<CGameKeys2>::value, "GetKey is the only slot");
    CGameKeys2 k;
    EXPECT_FALSE(k.GetKey(1));  // no input device here
}

TEST_F(LibreriasFun, BeamsDrawsItsThreeThirdsOnTheVisualPage) {
    e->ChangeMenu(kPaginaVisual);
    ASSERT_EQ(CargaVisual("vis_beams"), 0);
    ASSERT_NE(m_pEditor->DameVisualFX(), nullptr);
    EXPECT_STREQ(m_pEditor->DameVisualFX()->name, "Lumora");
    for (int i = 0; i < 3; ++i) Frame();
    // The still scene above and below, the live one between them with black side bands.
    EXPECT_LT(video->CuentaPixeles(14, 4, 320, 80, 0), 320 * 80 / 2);
    EXPECT_LT(video->CuentaPixeles(14, 4 + 160, 320, 80, 0), 320 * 80 / 2);
    EXPECT_LT(video->CuentaPixeles(14 + 10, 4 + 80, 300, 78, 0), 300 * 78 / 2);
    EXPECT_EQ(video->CuentaPixeles(14, 4 + 80, 1, 80, 0), 80);
    EXPECT_EQ(video->CuentaPixeles(14 + 319, 4 + 80, 1, 80, 0), 80);
    // Another effect in its place: beams lets go of everything it held.
    ASSERT_EQ(CargaVisual("vis_example"), 0);
    Frame();
}

}  // namespace
