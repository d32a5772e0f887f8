#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <vector>

#include "engine/mixer.h"
#include "engine/sndplayer.h"
#include "pages/fun.h"
#include "pages/opdisk.h"
#include "tests/pages/entorno_prueba.h"

namespace {

constexpr int kPaginaJuego = 15;
constexpr int kPaginaVisual = 20;
constexpr int kPaginaDisco = C_EntornoTracker::kPaginaOpDisk;

// Stand-ins for a loaded game and visual effect: they count their calls, keep what they were
// handed and answer the picture the test chose (null for none).
struct Dobles {
    int rendersJuego = 0, resets = 0, rendersVisual = 0;
    CGameKeys2* teclas = nullptr;
    // Starts at -1 so that the 0 a test expects can only come from a real call.
    int reservado = -1;
    // Both channels in one block: kMuestrasCanal values of the first, then as many of the second.
    std::vector<float> muestras;
    int formato = 1;
    std::vector<uint32_t> imagenJuego, imagenVisual;
    bool juegoSinImagen = false, visualSinImagen = false;
};
// Global because the link table takes plain function pointers, which carry no pointer to the test.
Dobles d;

const uint32_t* RenderJuegoDoble(CGameKeys2* teclas) {
    ++d.rendersJuego;
    d.teclas = teclas;
    // The page gets a pointer into d, so the picture must be filled before the frame and left
    // unchanged while it runs.
    return d.juegoSinImagen ? nullptr : d.imagenJuego.data();
}
void ResetJuegoDoble() { ++d.resets; }
const uint32_t* RenderVisualDoble(int reservado, const float* muestras) {
    ++d.rendersVisual;
    d.reservado = reservado;
    // Copies the samples, so the test can read them after the call without relying on the caller's
    // buffer. The caller must supply both full channels.
    d.muestras.assign(muestras, muestras + 2 * CEnvMenuFunVisual::kMuestrasCanal);
    return d.visualSinImagen ? nullptr : d.imagenVisual.data();
}
int FormatoDoble() { return d.formato; }

class PaginasFun : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        d = Dobles();
        enlaceFun = TEnlaceFun();
        juegoactivo = 0;
    }
    void TearDown() override {
        enlaceFun = TEnlaceFun();
        juegoactivo = 0;
        // One test fills the global mix buffer with a ramp; zeroing it here keeps those values out
        // of the next test.
        std::fill(std::begin(BUFFER_MEZCLA), std::end(BUFFER_MEZCLA), 0.0f);
        EntornoPrueba::TearDown();
    }

    // A game as the host would hand it over after a successful load.
    void CargaJuego(uint32_t color) {
        // Fills the whole picture with one colour, so that counting pixels of that colour shows
        // where the page placed it.
        d.imagenJuego.assign(CEnvMenuFunGame::kAnchoJuego * CEnvMenuFunGame::kAltoJuego, color);
        enlaceFun.RenderGame = RenderJuegoDoble;
        enlaceFun.ResetGame = ResetJuegoDoble;
        // The game starts out playing; tests of the paused state clear this flag afterwards.
        juegoactivo = 1;
    }
    // The format is kept in d and answered by FormatoDoble, so calling this again changes picture
    // and format together. It does not touch juegoactivo.
    void CargaVisual(uint32_t color, int formato) {
        d.imagenVisual.assign(CEnvMenuFunVisual::kAnchoVisual * CEnvMenuFunVisual::kAltoVisual, color);
        d.formato = formato;
        enlaceFun.RenderVisual = RenderVisualDoble;
        enlaceFun.FormatoVisual = FormatoDoble;
    }
    // ChangeMenu toggles: called for a visible page it hides it, so this needs the page closed. A
    // failed assertion here only leaves this helper, and the test goes on.
    void Abre(int pagina) {
        e->ChangeMenu(pagina);
        ASSERT_TRUE(e->EsVisible(pagina));
    }
    // Counts the recorded draws of one bitmap with exactly this corner. The record grows from
    // frame to frame until a test clears it.
    size_t BlitsFondo(int bitmap, int x, int y) {
        size_t n = 0;
        for (const auto& b : video->BlitsDe(static_cast<int>(GetBitmapID(bitmap, false))))
            if (b.x == x && b.y == y) ++n;
        return n;
    }
};

TEST_F(PaginasFun, MenuButtonsShowAndHideThePages) {
    Menu1FunGame(nullptr);
    EXPECT_TRUE(e->EsVisible(kPaginaJuego));
    Menu1FunGame(nullptr);
    EXPECT_FALSE(e->EsVisible(kPaginaJuego));
    Menu1FunVisual(nullptr);
    EXPECT_TRUE(e->EsVisible(kPaginaVisual));
    Menu1FunVisual(nullptr);
    EXPECT_FALSE(e->EsVisible(kPaginaVisual));
}

TEST_F(PaginasFun, NothingLoadedGamePageShowsBackgroundAndLeavesTheKeys) {
    Abre(kPaginaJuego);
    Frame();
    EXPECT_EQ(BlitsFondo(39, 0, 0), 1u);
    EXPECT_TRUE(video->BlitsDe(bitGame).empty());
    // No game: the keys stay the tracker's (a key moves the cursor line as anywhere else).
    EXPECT_FALSE(m_pEditor->DameMarcaJuego());
    // Starts from a known line, so one Down press must give exactly 6.
    m_pSndPlayer->PonLineaActual(5);
    Frame();
    input->Pulsa(61, true);  // Down
    Frame();
    input->Pulsa(61, false);
    Frame();
    EXPECT_EQ(m_pSndPlayer->DameLineaActual(), 6);
    // A game that plays has them; paused, it gives them back.
    CargaJuego(0);
    Frame();
    EXPECT_TRUE(m_pEditor->DameMarcaJuego());
    input->Pulsa(61, true);
    Frame();
    input->Pulsa(61, false);
    Frame();
    // Still 6 from the earlier press: this Down went to the game and not to the cursor.
    EXPECT_EQ(m_pSndPlayer->DameLineaActual(), 6);
    juegoactivo = 0;
    Frame();
    EXPECT_FALSE(m_pEditor->DameMarcaJuego());
    juegoactivo = 1;
    Frame();
    EXPECT_TRUE(m_pEditor->DameMarcaJuego());
    auto* p = e->DamePagina(kPaginaJuego);
    EXPECT_EQ(p->xorigen, 0);
    EXPECT_EQ(p->yorigen, 0);
    EXPECT_EQ(p->bitmappulsado, static_cast<int>(GetBitmapID(40, false)));
    // The mark lasts one frame: hidden, the page no longer takes the keyboard.
    e->ChangeMenu(kPaginaJuego);
    Frame();
    EXPECT_FALSE(m_pEditor->DameMarcaJuego());
}

TEST_F(PaginasFun, NothingLoadedPlayPauseAndResetDoNothing) {
    Abre(kPaginaJuego);
    Click(20, 205);  // Play
    EXPECT_EQ(juegoactivo, 0);
    EXPECT_STREQ(TextoBotonJuego(), "  Play  ");
    PauseGame(nullptr);
    ResetGame(nullptr);
    EXPECT_EQ(juegoactivo, 0);
    EXPECT_TRUE(video->BlitsDe(bitGame).empty());
    // About and Help answer a click with nothing, and the page stays.
    Click(725, 185);
    Click(725, 207);
    EXPECT_TRUE(e->EsVisible(kPaginaJuego));
}

TEST_F(PaginasFun, NothingLoadedVisualPageShowsBackgroundOnly) {
    Abre(kPaginaVisual);
    Frame();
    EXPECT_EQ(BlitsFondo(33, 0, 0), 1u);
    EXPECT_TRUE(video->BlitsDe(bitVisual).empty());
    EXPECT_FALSE(m_pEditor->DameMarcaJuego());
    EXPECT_EQ(e->DamePagina(kPaginaVisual)->bitmappulsado, static_cast<int>(GetBitmapID(34, false)));
}

TEST_F(PaginasFun, ExitButtonsCloseThePages) {
    Abre(kPaginaJuego);
    Click(725, 230);
    EXPECT_FALSE(e->EsVisible(kPaginaJuego));
    Abre(kPaginaVisual);
    Click(360, 230);
    EXPECT_FALSE(e->EsVisible(kPaginaVisual));
}

TEST_F(PaginasFun, GameLoadOpensDiskPageInGameModeOverTheUpperLayout) {
    // Cleared first so that the 6 below can only come from the click; the fixture does not reset
    // this global, so the test clears it again at the end.
    modoactivoopdisc = 0;
    Abre(kPaginaJuego);
    Click(725, 165);
    EXPECT_EQ(modoactivoopdisc, 6);
    EXPECT_TRUE(e->EsVisible(kPaginaDisco));
    EXPECT_FALSE(e->EsVisible(kPaginaJuego));
    // The upper layout is back: the instrument list stands beside the disk page.
    EXPECT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaInstrList));
    modoactivoopdisc = 0;
}

TEST_F(PaginasFun, VisualLoadOpensDiskPageInVisualModeAndKeepsTheLayout) {
    modoactivoopdisc = 0;
    Abre(kPaginaVisual);
    // A layout the upper one would change: without the instrument list.
    e->PonVisible(C_EntornoTracker::kPaginaInstrList, false);
    Click(350, 30);
    EXPECT_EQ(modoactivoopdisc, 5);
    EXPECT_TRUE(e->EsVisible(kPaginaDisco));
    EXPECT_FALSE(e->EsVisible(C_EntornoTracker::kPaginaInstrList));
    modoactivoopdisc = 0;
}

TEST_F(PaginasFun, LoadedGameGetsTheKeysEveryFrameAndItsPictureIsShown) {
    CargaJuego(0x00123456);
    Abre(kPaginaJuego);
    Frame();
    EXPECT_EQ(d.rendersJuego, 1);
    EXPECT_EQ(d.teclas, m_pEditor->DameGameKeys());
    ASSERT_EQ(video->BlitsDe(bitGame).size(), 1u);
    EXPECT_EQ(video->Pixel(203, 2), 0x00123456u);
    // The last pixel of the picture: 506 by 242 from (203, 2) ends at x 708 and y 243, so 202 and
    // 709 below are the columns just outside.
    EXPECT_EQ(video->Pixel(203 + 505, 2 + 241), 0x00123456u);
    EXPECT_EQ(video->CuentaPixeles(203, 2, 506, 242, 0x00123456), 506 * 242);
    EXPECT_NE(video->Pixel(202, 2), 0x00123456u);
    EXPECT_NE(video->Pixel(709, 2), 0x00123456u);
    // A null picture leaves the background.
    d.juegoSinImagen = true;
    Frame();
    EXPECT_EQ(d.rendersJuego, 2);
    // The one blit is still the first frame's, as the record was not cleared; the null picture
    // added none.
    EXPECT_EQ(video->BlitsDe(bitGame).size(), 1u);
    // Not called while another page is shown.
    e->ChangeMenu(kPaginaJuego);
    Frame();
    EXPECT_EQ(d.rendersJuego, 2);
}

TEST_F(PaginasFun, LoadedGamePlayPauseSwapAndResetRestarts) {
    CargaJuego(0);
    Abre(kPaginaJuego);
    // The label names what the next click will do, so a playing game shows Pause.
    EXPECT_STREQ(TextoBotonJuego(), "  Pause ");
    Click(20, 205);  // Pause
    EXPECT_EQ(juegoactivo, 0);
    EXPECT_STREQ(TextoBotonJuego(), "  Play  ");
    // Paused, the game is still called every frame.
    const int antes = d.rendersJuego;
    Frame();
    EXPECT_EQ(d.rendersJuego, antes + 1);
    Click(20, 205);  // Play
    EXPECT_EQ(juegoactivo, 1);
    Click(20, 230);  // Reset
    EXPECT_EQ(d.resets, 1);
}

TEST_F(PaginasFun, SamplesForTheVisualEffect) {
    std::vector<float> mezcla(kTamBus);
    // Interleaved ramp: frame f holds f on the left and -f on the right, so a sample's value tells
    // which frame it was read from.
    for (int i = 0; i < kTamBus; ++i) mezcla[i] = static_cast<float>(i % 2 ? -(i / 2) : i / 2);
    // The expected frame is point * rate / 44100 rounded down and held to the last frame, 2047. At
    // 96000, point 511 gives 1112.38, so 1112; at 192000, point 471 gives 2050 and is held to
    // 2047. INT_MAX would overflow a 32-bit product, and zero or negative rates stay on frame 0.
    const struct {
        int rate;
        int punto;
        int frame;
    } casos[] = {
        {44100, 0, 0},    {44100, 511, 511},  {22050, 1, 0},      {22050, 3, 1},     {22050, 511, 255},
        {96000, 511, 1112}, {192000, 470, 2046}, {192000, 471, 2047}, {192000, 511, 2047},
        {INT_MAX, 511, 2047}, {0, 511, 0}, {-44100, 511, 0},
    };
    // The filler lies outside the ramp's values, so a point left unwritten fails the comparison.
    std::vector<float> m(2 * CEnvMenuFunVisual::kMuestrasCanal, 12345.0f);
    for (const auto& c : casos) {
        MuestrasVisual(mezcla.data(), c.rate, m.data());
        EXPECT_EQ(m[c.punto], static_cast<float>(c.frame)) << c.rate << " " << c.punto;
        EXPECT_EQ(m[512 + c.punto], -static_cast<float>(c.frame)) << c.rate << " " << c.punto;
    }
    // Values that are no number reach the effect as silence.
    mezcla[2 * 7] = std::numeric_limits<float>::quiet_NaN();
    mezcla[2 * 7 + 1] = -std::numeric_limits<float>::infinity();
    mezcla[2 * 8] = std::numeric_limits<float>::infinity();
    MuestrasVisual(mezcla.data(), 44100, m.data());
    EXPECT_EQ(m[7], 0.0f);
    EXPECT_EQ(m[512 + 7], 0.0f);
    EXPECT_EQ(m[8], 0.0f);
    // Only the left value of frame 8 was spoiled, so its right value must survive: each value is
    // judged by itself, not the whole frame.
    EXPECT_EQ(m[512 + 8], -8.0f);
    // A null source or target must simply return; nothing is expected of the contents.
    MuestrasVisual(nullptr, 44100, m.data());
    MuestrasVisual(mezcla.data(), 44100, nullptr);
}

TEST_F(PaginasFun, LoadedVisualGetsTheMixBlockAtTheMixerRateAndItsPictureIsShown) {
    for (int f = 0; f < kTamBus / 2; ++f) {
        BUFFER_MEZCLA[2 * f] = static_cast<float>(f);
        BUFFER_MEZCLA[2 * f + 1] = static_cast<float>(-f);
    }
    // Half of 44100, so the 512 points cover only 256 frames: points 0 and 1 both read frame 0,
    // and points 510 and 511 read frame 255.
    m_pSndPlayer->DameMixer()->SetHz(22050);
    CargaVisual(0x00FF0000, 1);
    Abre(kPaginaVisual);
    Frame();
    ASSERT_EQ(d.rendersVisual, 1);
    EXPECT_EQ(d.reservado, 0);
    // Each of the first 256 frames is read twice.
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(d.muestras[i], static_cast<float>(i / 2)) << i;
        ASSERT_EQ(d.muestras[512 + i], -static_cast<float>(i / 2)) << i;
    }
    EXPECT_EQ(video->CuentaPixeles(14, 4, 320, 240, 0x00FF0000), 320 * 240);
    EXPECT_NE(video->Pixel(13, 4), 0x00FF0000u);
    // The picture covers x from 14 to 333, so 13 and 334 are the columns just outside it.
    EXPECT_NE(video->Pixel(334, 4), 0x00FF0000u);
    EXPECT_FALSE(m_pEditor->DameMarcaJuego());
    e->ChangeMenu(kPaginaVisual);
    Frame();
    EXPECT_EQ(d.rendersVisual, 1);
    m_pSndPlayer->DameMixer()->SetHz(44100);
}

TEST_F(PaginasFun, VisualPictureFollowsTheHeadersPixelFormat) {
    const struct {
        int formato;
        uint32_t devuelto;
        bool dibuja;
    } casos[] = {{1, 0x00FF0000, true}, {2, 0x000000FF, true}, {0, 0x00FF0000, false}, {3, 0x00FF0000, false}};
    // Opened once, outside the loop, because a second ChangeMenu would hide the page.
    Abre(kPaginaVisual);
    for (const auto& c : casos) {
        CargaVisual(c.devuelto, c.formato);
        // Without this the blits of earlier cases would be counted too.
        video->blits.clear();
        Frame();
        EXPECT_EQ(video->BlitsDe(bitVisual).size(), c.dibuja ? 1u : 0u) << c.formato;
        if (c.dibuja) {
            // Both drawn cases must end as the same red: format 1 has it in the third byte
            // already, while format 2 has it in the lowest, so 0x000000FF must be swapped to
            // 0x00FF0000.
            EXPECT_EQ(video->Pixel(14, 4), 0x00FF0000u) << c.formato;
        }
    }
    // Without a format entry the host's default is 1; a null picture draws nothing.
    CargaVisual(0x00FF0000, 1);
    enlaceFun.FormatoVisual = nullptr;
    video->blits.clear();
    Frame();
    EXPECT_EQ(video->Pixel(14, 4), 0x00FF0000u);
    d.visualSinImagen = true;
    video->blits.clear();
    Frame();
    EXPECT_TRUE(video->BlitsDe(bitVisual).empty());
}

}  // namespace
